/*
 * Checks the readers that take one named argument out of a command payload: the exact wording of
 * their failures and the values they give on success. The table test parses a piece of JSON text,
 * passes it through a reader and reduces the result to one string, so readers of different value
 * types share one loop. The other two tests cover a payload of raw bytes, which has no keys at
 * all, and one object from which several readers each take their own key.
 */
#include "app/command_args.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quorvane {
namespace {

using Json = nlohmann::json;

// Drops the value and keeps "ok" or the error text, which gives the same string type for whatever
// T a reader returns.
template <class T>
std::string outcome(const ArgRead<T>& result) {
  return result ? "ok" : result.error();
}

// One row of the table. The command and key go to the reader and also into the expected prefix, so
// detail holds just the part that differs.
struct ArgCase {
  const char* command;
  const char* key;
  std::function<std::string(const CommandPayload&, const char*, const char*)> read;
  const char* args;    // JSON text of the whole argument value
  const char* detail;  // "ok", or the text after the "invalid args" prefix
};

// The readers return different ArgRead types, so each is wrapped in a captureless lambda that
// passes its result through outcome() and fits the one std::function type in ArgCase.
#define READER(fn) [](const CommandPayload& a, const char* c, const char* k) { return outcome(fn(a, c, k)); }

TEST(CommandArgs, FailuresNameKeyCommandAndDetail) {
  // A required key that is absent, or a payload that is an array or null, reports a missing key,
  // while a key present with null is a type failure. Optional readers accept both absent and null.
  // Numbers are judged by how they are written: 3.0 is refused as floating point although it is
  // whole, and 18446744073709551615, the largest u64, passes. A point with too few elements and
  // one with too many get different texts.
  const ArgCase cases[] = {
      {"open_recent", "path", READER(text_arg), "{}", "command open_recent missing required key path"},
      {"open_recent", "path", READER(text_arg), "[1]", "command open_recent missing required key path"},
      {"open_recent", "path", READER(text_arg), "null", "command open_recent missing required key path"},
      {"open_recent", "path", READER(text_arg), R"({"path":1})", "invalid type: integer `1`, expected a string"},
      {"open_recent", "path", READER(text_arg), R"({"path":"a","x":1})", "ok"},
      {"open_recent", "path", READER(text_arg), R"({"path":null})", "invalid type: null, expected a string"},
      {"checkpoint_session", "epoch", READER(unsigned_arg), R"({"epoch":-1})",
       "invalid value: integer `-1`, expected u64"},
      {"checkpoint_session", "epoch", READER(unsigned_arg), R"({"epoch":2.5})",
       "invalid type: floating point `2.5`, expected u64"},
      {"checkpoint_session", "epoch", READER(unsigned_arg), R"({"epoch":3.0})",
       "invalid type: floating point `3.0`, expected u64"},
      {"checkpoint_session", "epoch", READER(unsigned_arg), R"({"epoch":"3"})",
       R"(invalid type: string "3", expected u64)"},
      {"checkpoint_session", "epoch", READER(unsigned_arg), R"({"epoch":18446744073709551615})", "ok"},
      {"start_tab_preview", "dark", READER(bool_arg), R"({"dark":1})", "invalid type: integer `1`, expected a boolean"},
      {"transfer_tabs", "target", READER(optional_text_arg), R"({"target":null})", "ok"},
      {"transfer_tabs", "target", READER(optional_text_arg), "{}", "ok"},
      {"transfer_tabs", "target", READER(optional_text_arg), R"({"target":2})",
       "invalid type: integer `2`, expected a string"},
      {"transfer_tabs", "ids", READER(text_list_arg), R"({"ids":"a"})",
       R"(invalid type: string "a", expected a sequence)"},
      {"transfer_tabs", "ids", READER(text_list_arg), R"({"ids":["a",1]})",
       "invalid type: integer `1`, expected a string"},
      {"transfer_tabs", "ids", READER(text_list_arg), "{}", "command transfer_tabs missing required key ids"},
      {"transfer_tabs", "position", READER(optional_point_arg), R"({"position":[10]})",
       "invalid length 1, expected a tuple of size 2"},
      {"transfer_tabs", "position", READER(optional_point_arg), R"({"position":[]})",
       "invalid length 0, expected a tuple of size 2"},
      {"transfer_tabs", "position", READER(optional_point_arg), R"({"position":[10,20,30]})",
       "invalid length 3, expected fewer elements in array"},
      {"transfer_tabs", "position", READER(optional_point_arg), R"({"position":[10,"a"]})",
       R"(invalid type: string "a", expected f64)"},
      {"transfer_tabs", "position", READER(optional_point_arg), R"({"position":{}})",
       "invalid type: map, expected a tuple of size 2"},
      {"checkpoint_session", "session", READER(session_arg), R"({"session":null})",
       "invalid type: null, expected struct Session"},
      {"checkpoint_session", "session", READER(session_arg), R"({"session":{"documents":[]}})",
       "missing field `activeId`"},
      {"answer_transfer", "session", READER(optional_session_arg), R"({"session":null})", "ok"},
      {"answer_transfer", "session", READER(optional_session_arg), "{}", "ok"},
      {"answer_transfer", "session", READER(optional_session_arg), R"({"session":5})",
       "invalid type: integer `5`, expected struct Session"},
      {"save_document", "document", READER(document_arg), R"({"document":null})",
       "invalid type: null, expected struct Document"},
      {"update_window_tabs", "tabs", READER(tab_info_list_arg), R"({"tabs":{}})",
       "invalid type: map, expected a sequence"},
      {"update_window_tabs", "tabs", READER(tab_info_list_arg), R"({"tabs":[{"id":"a"}]})", "missing field `name`"},
      {"save_search_settings", "settings", READER(json_arg), R"({"settings":null})", "ok"},
      {"save_search_settings", "settings", READER(json_arg), "{}",
       "command save_search_settings missing required key settings"},
  };
  for (const auto& c : cases) {
    // For the first row this builds "invalid args `path` for command `open_recent`: command
    // open_recent missing required key path".
    std::string expected = std::string(c.detail) == "ok" ? "ok"
                                                         : "invalid args `" + std::string(c.key) + "` for command `" +
                                                               c.command + "`: " + c.detail;
    // The JSON text is printed on failure because several rows share a command and key.
    EXPECT_EQ(c.read(CommandPayload(Json::parse(c.args)), c.command, c.key), expected) << c.args;
  }
}

TEST(CommandArgs, BytesPayloadFailsEveryArgumentKey) {
  // The payload can hold a byte vector in place of JSON, and then no key can be looked up.
  CommandPayload bytes = std::vector<std::uint8_t>{1, 2};
  EXPECT_EQ(outcome(text_arg(bytes, "open_recent", "path")),
            "invalid args `path` for command `open_recent`: command open_recent expected a value for key path but "
            "the IPC call used a bytes payload");
  // False means that the read itself failed. An absent optional key in a JSON object would have
  // succeeded with an empty value.
  EXPECT_FALSE(optional_text_arg(bytes, "transfer_tabs", "target"));
}

TEST(CommandArgs, ValuesComeThrough) {
  // One object serves readers of several commands; keys that a reader was not asked for do not
  // disturb it.
  CommandPayload args = Json::parse(R"({"position":[10,20.5],"epoch":3,"ids":["a","b"],"tabs":[{"id":"t","name":"T"}],
                                        "session":{"documents":[],"activeId":"","layout":null},"patch":{"k":[1]}})");
  // The integer 10 is accepted as a coordinate and becomes 10.0.
  EXPECT_EQ(*optional_point_arg(args, "transfer_tabs", "position"), (Point{10.0, 20.5}));
  // Two layers are at work: the read succeeds, and the optional inside it is empty. The arrow
  // reaches the inner one.
  EXPECT_FALSE(optional_point_arg(CommandPayload(Json::parse(R"({"position":null})")), "transfer_tabs", "position")
                   ->has_value());
  EXPECT_EQ(*unsigned_arg(args, "checkpoint_session", "epoch"), 3u);
  EXPECT_EQ(*text_list_arg(args, "transfer_tabs", "ids"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(*tab_info_list_arg(args, "update_window_tabs", "tabs"), (std::vector<TabInfo>{{"t", "T"}}));
  // Empty documents, an empty activeId and a null layout equal a default Session.
  EXPECT_EQ(*session_arg(args, "transfer_tabs", "session"), Session{});
  EXPECT_EQ(*json_arg(args, "save_appearance", "patch"), Json::parse(R"({"k":[1]})"));
}

}  // namespace
}  // namespace quorvane
