/*
 * Runs the settings commands through the real dispatcher and compares three things: the answer
 * text, the row in the settings table and the events the shell received. Appearance saves merge a
 * checked patch into the stored object and announce the result; search settings are stored as they
 * come and announce nothing here. The last test feeds the JSON reader directly, since its failure
 * texts reach the callers of the commands unchanged.
 */
#include "storage/settings.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "storage/stored_json.hpp"
#include "storage_host.hpp"

namespace quorvane::storage_tests {
namespace {

using Json = nlohmann::json;

constexpr const char* kSelectAppearance = "SELECT payload FROM settings WHERE key='appearance'";

// Without a payload the row is removed, which differs from storing "null" or "{}". The upsert lets
// one test change the row several times on the same host.
void set_appearance_row(StorageHost& host, const std::optional<std::string>& payload) {
  if (payload)
    host.exec(
        "INSERT INTO settings(key,payload) VALUES('appearance',?1) ON CONFLICT(key) DO UPDATE SET "
        "payload=excluded.payload",
        {*payload});
  else
    host.exec("DELETE FROM settings WHERE key='appearance'");
}

// One level means that a member of the patch replaces the stored member of that name completely,
// while members the patch does not name stay.
TEST(AppearanceSettings, SaveMergesOneLevelInNameOrder) {
  struct Case {
    const char* what;
    std::optional<std::string> stored;  // the row before; nothing: no row
    const char* patch;
    const char* merged;  // the answer, the row and the event payload
  };
  // Patching printPage {"margin":5,"paper":"A4"} with {"paper":"Letter"} loses the margin, because
  // nested objects are not merged. Members come out sorted by name: a patch sending zoom before
  // theme is stored with theme first.
  const Case cases[] = {
      {"first save creates the row from the patch", std::nullopt, R"({"zoom":120,"theme":"dark"})",
       R"({"theme":"dark","zoom":120})"},
      {"an empty patch on no row stores {}", std::nullopt, "{}", "{}"},
      {"an empty patch rewrites the stored object", R"({"zoom":90,"wordWrap":false})", "{}",
       R"({"wordWrap":false,"zoom":90})"},
      {"an object value replaces the stored one whole", R"({"printPage":{"margin":5,"paper":"A4"},"zoom":100})",
       R"({"printPage":{"paper":"Letter"}})", R"({"printPage":{"paper":"Letter"},"zoom":100})"},
      {"null is stored, not removed", R"({"printPage":{"paper":"A4"}})", R"({"printPage":null})",
       R"({"printPage":null})"},
      {"values are stored as sent, whatever their type", R"({"zoom":100})", R"({"zoom":"huge","dictionary":["qv"]})",
       R"({"dictionary":["qv"],"zoom":"huge"})"},
      {"members outside the 18 already stored stay", R"({"legacyThing":1,"theme":"light"})",
       R"({"outlineWordWrap":true,"spellLanguages":["de-DE"]})",
       R"({"legacyThing":1,"outlineWordWrap":true,"spellLanguages":["de-DE"],"theme":"light"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StorageHost host;
    set_appearance_row(host, c.stored);
    // Compared as text, so the member order counts here and in the row. The event payload below is
    // compared as parsed JSON, where order does not matter.
    EXPECT_EQ(host.answer("save_appearance", {{"patch", Json::parse(c.patch)}}), c.merged);
    EXPECT_EQ(host.query(kSelectAppearance), c.merged);
    auto events = host.shell.take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].target, std::nullopt);
    EXPECT_EQ(events[0].event, "quorvane-appearance");
    EXPECT_EQ(events[0].payload, Json::parse(c.merged));
  }
}

// The patch and the stored value are both checked before anything is written, so a refusal leaves
// the row as it was and sends no event.
TEST(AppearanceSettings, RefusedSavesChangeNothingAndSendNothing) {
  struct Case {
    const char* what;
    std::optional<std::string> stored;
    Json patch;
    std::string error;
  };
  // One unknown name refuses the whole patch: with zoom 110 and Zoom 120, the valid zoom is not
  // stored either. An empty patch does not skip the check of the stored value. The cut-off payload
  // is 8 characters long, so its end is reported at column 8.
  const Case cases[] = {
      {"a patch that is no object", R"({"zoom":100})", Json::array({1}), "Appearance changes must be an object."},
      {"a null patch", std::nullopt, nullptr, "Appearance changes must be an object."},
      {"names compare case-sensitively", R"({"zoom":100})", Json::parse(R"({"zoom":110,"Zoom":120})"),
       "Unknown appearance setting."},
      {"an unknown name after known ones", R"({"zoom":100})", Json::parse(R"({"theme":"dark","zzz":1})"),
       "Unknown appearance setting."},
      {"a stored array is not merged into", "[1,2]", Json::object(), "Stored appearance settings are invalid."},
      {"a stored text is not merged into", R"("dark")", Json::parse(R"({"theme":"dark"})"),
       "Stored appearance settings are invalid."},
      {"a stored payload that is no JSON", "{\"zoom\":", Json::object(),
       "EOF while parsing a value at line 1 column 8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StorageHost host;
    set_appearance_row(host, c.stored);
    EXPECT_EQ(host.answer("save_appearance", {{"patch", c.patch}}), "error: " + c.error);
    // The stored value is optional, so for the case without a row this also checks that none was
    // created.
    EXPECT_EQ(host.query(kSelectAppearance), c.stored);
    EXPECT_TRUE(host.shell.take_events().empty());
  }
}

TEST(AppearanceSettings, SavesFromSeveralThreadsAllLand) {
  // Each save reads, merges and writes under one hold of the lock.
  StorageHost host;
  // One thread for each setting name, each patching only its own. If two saves read the same old
  // object, the later write would drop the other's member and the final size would fall short.
  std::vector<std::thread> threads;
  // The name is captured by value because the loop variable changes while the threads run. The
  // host can be captured by reference since the joins below come before its end.
  for (std::string_view name : kAppearanceSettingNames)
    threads.emplace_back([&host, name] {
      auto merged = save_appearance(host.shell, *host.store, Json{{std::string(name), 1}});
      EXPECT_TRUE(merged) << merged.error();
    });
  // Joining first makes the counts below final, and destroying a thread that is still joinable
  // would end the process.
  for (auto& t : threads) t.join();
  auto stored = load_appearance(*host.store);
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(stored->size(), kAppearanceSettingNames.size());
  EXPECT_EQ(host.shell.take_events().size(), kAppearanceSettingNames.size());
}

// Loading does not demand an object: the array that a save refuses to merge into is answered as it
// is. Without a row the answer is an empty object.
TEST(AppearanceSettings, LoadAnswersTheStoredValueWhateverItIs) {
  StorageHost host;
  EXPECT_EQ(host.answer("load_appearance"), "{}");
  set_appearance_row(host, R"({"zoom":110,"theme":"dark"})");
  EXPECT_EQ(host.answer("load_appearance"), R"({"theme":"dark","zoom":110})");
  set_appearance_row(host, "[1,2]");
  EXPECT_EQ(host.answer("load_appearance"), "[1,2]");
  // The object ends at column 10, so the stray x sits at column 12. Text after a complete value is
  // an error, not ignored.
  set_appearance_row(host, R"({"zoom":1} x)");
  EXPECT_EQ(host.answer("load_appearance"), "error: trailing characters at line 1 column 12");
}

// A missing row and a stored null both answer "null"; only the SQL query tells them apart. An
// explicit null is a value to store, while leaving out the `settings` key fails as a bad argument.
TEST(SearchSettings, StoredUncheckedAndAnsweredBack) {
  StorageHost host;
  EXPECT_EQ(host.answer("load_search_settings"), "null");
  EXPECT_EQ(host.answer("save_search_settings", {{"settings", {{"wholeWord", true}, {"query", "a\"b"}}}}), "null");
  EXPECT_EQ(host.query("SELECT payload FROM settings WHERE key='search'"), R"({"query":"a\"b","wholeWord":true})");
  EXPECT_EQ(host.answer("load_search_settings"), R"({"query":"a\"b","wholeWord":true})");
  EXPECT_EQ(host.answer("save_search_settings", {{"settings", nullptr}}), "null");
  EXPECT_EQ(host.query("SELECT payload FROM settings WHERE key='search'"), "null");
  EXPECT_EQ(host.answer("load_search_settings"), "null");
  EXPECT_EQ(host.answer("save_search_settings", Json::object()),
            "error: invalid args `settings` for command `save_search_settings`: command save_search_settings missing "
            "required key settings");
}

TEST(SettingsStore, BrokenLockOrTableFailsEveryCommand) {
  StorageHost host;
  // The missing table has to be tested before the poisoning, because a broken lock fails the
  // commands before any SQL can run.
  host.exec("DROP TABLE settings");
  EXPECT_EQ(host.answer("load_appearance"), "error: no such table: settings");
  EXPECT_EQ(host.answer("save_appearance", {{"patch", {{"zoom", 1}}}}), "error: no such table: settings");
  EXPECT_EQ(host.answer("save_search_settings", {{"settings", 1}}), "error: no such table: settings");
  host.poison_store();
  for (const char* command : {"load_appearance", "load_search_settings"})
    EXPECT_EQ(host.answer(command), "error: poisoned lock: another task failed inside") << command;
  EXPECT_EQ(host.answer("save_appearance", {{"patch", Json::object()}}),
            "error: poisoned lock: another task failed inside");
  // Covers the failed appearance saves of both halves: no event may announce settings that were
  // not stored.
  EXPECT_TRUE(host.shell.take_events().empty());
}

TEST(StoredJson, ReadsEveryKindAndPlacesFaults) {
  struct Case {
    const char* text;
    const char* result;  // compact JSON, or the failure text
  };
  const Case cases[] = {
      {R"( {"b":[1,-2,2.5,true,null],"a":"\u00e9"} )", R"({"a":"é","b":[1,-2,2.5,true,null]})"},
      {R"({"a":1,"a":2})", R"({"a":2})"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{\n\"a\" 1}", "expected `:` at line 2 column 5"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"x", "expected value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    auto value = read_stored_json(c.text);
    EXPECT_EQ(value ? value->dump() : value.error(), c.result) << c.text;
  }
}

}  // namespace
}  // namespace quorvane::storage_tests
