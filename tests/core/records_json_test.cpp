/*
 * Pins down how the record types are written to JSON and read back, down to the exact output and
 * failure text. Writers append to a string that is compared whole. Reading takes two routes: the
 * *_from_value functions take an already parsed nlohmann value, while the visit_*_json functions
 * take raw text and add a line and column to their failures. Sessions are sent through both routes
 * and must come back equal, and the failure tables run one reader per row and compare its entire
 * message, so any change of wording, field order or position shows up here.
 */
#include "core/records_json.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/json_write.hpp"
#include "core/read_failure.hpp"

namespace quorvane {
namespace {

using Json = nlohmann::json;

// The path holds real backslashes, \\?\C:\notes\a.md once the C++ escapes are undone, so every use
// also exercises escaping. The markdown and line ending match their saved copies and all optional
// fields are filled; tests that need a difference or a gap change their own copy.
Document saved_document() {
  return {"d1", "\\\\?\\C:\\notes\\a.md", "a.md", "# A\n", "# A\n", "UTF-8", "CRLF", "CRLF", "ab12"};
}

// Writers append to the string they are given, so each call starts from an empty one and returns
// just that record's JSON.
template <class T, class W>
std::string write(W writer, const T& value) {
  std::string out;
  writer(out, value);
  return out;
}

// "ok" or the failure text, so that table rows can name either.
template <class T>
std::string outcome(const std::expected<T, std::string>& result) {
  // A successful value is dropped here, so an "ok" row proves only that reading succeeded, not
  // what was read.
  return result ? "ok" : result.error();
}

TEST(RecordsJsonWrite, DocumentIsWrittenFieldByFieldInOrder) {
  // In the raw strings \n is two characters, backslash and n, as JSON spells it, and each single
  // backslash of the path appears doubled. The comparison is of text, not parsed JSON, so field
  // order and the absence of spaces count too.
  EXPECT_EQ(write(serialize_document, saved_document()),
            R"({"id":"d1","path":"\\\\?\\C:\\notes\\a.md","name":"a.md","markdown":"# A\n","savedMarkdown":"# A\n",)"
            R"("encoding":"UTF-8","lineEnding":"CRLF","savedLineEnding":"CRLF","diskRevision":"ab12"})");

  // Empty optionals must be written as null, not left out, while empty strings stay "".
  Document fresh{"", std::nullopt, "Untitled", "", "", "UTF-8", "LF", std::nullopt, std::nullopt};
  EXPECT_EQ(write(serialize_document, fresh),
            R"({"id":"","path":null,"name":"Untitled","markdown":"","savedMarkdown":"","encoding":"UTF-8",)"
            R"("lineEnding":"LF","savedLineEnding":null,"diskRevision":null})");
}

TEST(RecordsJsonWrite, StringsEscapeOnlyQuoteBackslashAndControlCharacters) {
  std::string text = "a\tb\"c\\d/é\x01\x1f\b\f\r\n\x7f";
  std::string out;
  append_json_string(out, text);
  EXPECT_EQ(out, "\"a\\tb\\\"c\\\\d/é\\u0001\\u001f\\b\\f\\r\\n\x7f\"");
  std::string nul;
  // The explicit length keeps the zero byte in the view; built from the bare literal it would end
  // at that byte and be empty.
  append_json_string(nul, std::string_view("\0x", 2));
  EXPECT_EQ(nul, "\"\\u0000x\"");
}

TEST(RecordsJsonWrite, EveryEscapeIsFoundWhereverItStandsAndReadsBack) {
  // Around the eight-byte steps over plain text, and beside text that is not ASCII.
  const std::string specials[] = {"\"", "\\", std::string(1, '\0'), "\x1f", "\n", "é\t"};
  // Twenty start positions in 24 plain letters place the special in the first, second and third
  // group of eight, at every offset of the first two. A fast path that skipped a byte at a group's
  // edge would fail at a definite value of at.
  for (std::size_t at = 0; at < 20; ++at) {
    for (const std::string& special : specials) {
      std::string text(24, 'a');
      text.insert(at, special);
      std::string out;
      append_json_string(out, text);
      // nlohmann's dump acts as an independent reference for the escaped form. The session round
      // trip below then checks that the reader undoes the same escapes.
      EXPECT_EQ(out, Json(text).dump()) << at << " " << special;
      Session session{{saved_document()}, "d1", std::nullopt};
      session.documents[0].markdown = text;
      auto read = visit_session_json(write(serialize_session, session));
      ASSERT_TRUE(read) << read.error();
      EXPECT_EQ(read->documents.at(0).markdown, text) << at;
    }
  }
}

TEST(RecordsJsonWrite, SessionLayoutAndResults) {
  Session empty;
  EXPECT_EQ(write(serialize_session, empty), R"({"documents":[],"activeId":"","layout":null})");

  // Both documents share the id d1, and the writer is expected to emit them as they are. The
  // negative x shows that positions are signed.
  Session placed{{saved_document(), saved_document()}, "d1", Layout{-8, 20, 1100, 800, true}};
  std::string doc = write(serialize_document, saved_document());
  EXPECT_EQ(write(serialize_session, placed), "{\"documents\":[" + doc + "," + doc +
                                                  R"(],"activeId":"d1","layout":{"x":-8,"y":20,"width":1100,)"
                                                  R"("height":800,"maximized":true}})");

  // The result types follow the same rule as documents: both keys are present and the empty side
  // is null. A launch result therefore shows either a document or an error, with null beside it.
  EXPECT_EQ(write(serialize_save_document_result, DocumentSaveResult{saved_document(), std::nullopt}),
            "{\"document\":" + doc + ",\"warning\":null}");
  EXPECT_EQ(write(serialize_launch_file_results,
                  std::vector<LaunchFileResult>{{saved_document(), std::nullopt}, {std::nullopt, "/x.md: gone"}}),
            "[{\"document\":" + doc + R"(,"error":null},{"document":null,"error":"/x.md: gone"}])");
  EXPECT_EQ(write(serialize_tab_infos, std::vector<TabInfo>{{"a", "A"}, {"b", "B"}}),
            R"([{"id":"a","name":"A"},{"id":"b","name":"B"}])");
}

TEST(RecordsJsonRead, WrittenSessionReadsBackThroughBothReaders) {
  Document odd = saved_document();
  odd.markdown = "tab\there \"quoted\" é / \x02";
  odd.encoding = "latin-9";  // free text, not checked
  odd.line_ending = "LF";
  // The first session covers escapes, a filled layout and two documents; the second covers an
  // empty list, an empty id and no layout. Both readers must agree with the original, not merely
  // with each other.
  for (const Session& session :
       {Session{{odd, saved_document()}, "d1", Layout{-3, 4, 5, 6, false}}, Session{{}, "", std::nullopt}}) {
    std::string text = write(serialize_session, session);
    auto from_text = visit_session_json(text);
    ASSERT_TRUE(from_text) << from_text.error();
    EXPECT_EQ(*from_text, session);
    auto from_value = session_from_value(Json::parse(text));
    ASSERT_TRUE(from_value) << from_value.error();
    EXPECT_EQ(*from_value, session);
  }
}

TEST(RecordsJsonRead, AbsentOptionalFieldsReadAsNullAndAreWrittenBack) {
  // Leaves out path, savedLineEnding and diskRevision, and adds two unknown fields with nested
  // content. The unknown fields must be skipped without failure, and they do not reappear on
  // writing.
  auto without = document_from_value(Json::parse(
      R"({"id":"a","name":"n","markdown":"m","savedMarkdown":"m","encoding":"UTF-8","lineEnding":"LF",
          "extra":{"deep":[1,{"x":null}]},"more":[true]})"));
  auto with_nulls = document_from_value(Json::parse(
      R"({"id":"a","path":null,"name":"n","markdown":"m","savedMarkdown":"m","encoding":"UTF-8","lineEnding":"LF",
          "savedLineEnding":null,"diskRevision":null})"));
  ASSERT_TRUE(without) << without.error();
  ASSERT_TRUE(with_nulls) << with_nulls.error();
  EXPECT_EQ(*without, *with_nulls);
  EXPECT_EQ(write(serialize_document, *without),
            R"({"id":"a","path":null,"name":"n","markdown":"m","savedMarkdown":"m","encoding":"UTF-8",)"
            R"("lineEnding":"LF","savedLineEnding":null,"diskRevision":null})");
}

TEST(RecordsJsonRead, ModifiedRule) {
  Document d = saved_document();
  // With no saved line ending there is nothing to compare against, so CR alone does not make the
  // document modified; a change to the markdown still does.
  d.saved_line_ending.reset();
  d.line_ending = "CR";
  EXPECT_FALSE(is_modified(d));
  d.markdown += "x";
  EXPECT_TRUE(is_modified(d));
  d = saved_document();
  // The markdown still equals its saved copy here, so the LF to CRLF difference alone must count
  // as a change.
  d.saved_line_ending = "LF";
  d.line_ending = "CRLF";
  EXPECT_TRUE(is_modified(d));
}

// One table row: the reader, its input and the complete expected outcome. std::function lets
// readers for different record types share one column, since each lambda has its own type.
struct ValueCase {
  const char* what;
  std::function<std::string(const Json&)> read;
  const char* json;
  const char* expected;
};

const auto kDocument = [](const Json& v) { return outcome(document_from_value(v)); };
const auto kSession = [](const Json& v) { return outcome(session_from_value(v)); };
const auto kLayout = [](const Json& v) { return outcome(layout_from_value(v)); };
const auto kTab = [](const Json& v) { return outcome(tab_info_from_value(v)); };

// A wrong type is reported even when other fields are missing, as with {"id":5}, and missing
// fields are named in field order, not input order. In arrays, an absent savedLineEnding is filled
// in but an absent diskRevision is not: seven elements pass the eighth place and fail as length 8,
// while six stop at lineEnding as length 6. The integer of 21 digits exceeds 64 bits, so nlohmann
// hands it over as floating point and the message says so.
TEST(RecordsJsonRead, ParsedValueFailures) {
  const ValueCase cases[] = {
      {"no name", kDocument, R"({"id":"a","markdown":"","savedMarkdown":"","encoding":"","lineEnding":""})",
       "missing field `name`"},
      {"first missing in field order", kDocument, R"({"markdown":"","savedMarkdown":"","encoding":"","lineEnding":""})",
       "missing field `id`"},
      {"number for text", kDocument, R"({"id":5})", "invalid type: integer `5`, expected a string"},
      {"null for text", kDocument, R"({"name":null})", "invalid type: null, expected a string"},
      {"bool for path", kDocument, R"({"path":true})", "invalid type: boolean `true`, expected a string"},
      {"not a record", kDocument, R"("a\"b\\c")", R"(invalid type: string "a\"b\\c", expected struct Document)"},
      {"null record", kDocument, "null", "invalid type: null, expected struct Document"},
      {"short array", kDocument, R"(["a",null,"n","m","s","e","l"])",
       "invalid length 8, expected struct Document with 9 elements"},
      {"shorter array", kDocument, R"(["a",null,"n","m","s","e"])",
       "invalid length 6, expected struct Document with 9 elements"},
      {"full array", kDocument, R"(["a",null,"n","m","s","e","l",null,null])", "ok"},
      {"long array", kDocument, R"(["a",null,"n","m","s","e","l",null,null,1])",
       "invalid length 10, expected fewer elements in array"},
      {"x above i32", kLayout, R"({"x":2147483648})", "invalid value: integer `2147483648`, expected i32"},
      {"x below i32", kLayout, R"({"x":-2147483649})", "invalid value: integer `-2147483649`, expected i32"},
      {"negative width", kLayout, R"({"width":-1})", "invalid value: integer `-1`, expected u32"},
      {"width above u32", kLayout, R"({"width":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {"whole float height", kLayout, R"({"height":600.0})", "invalid type: floating point `600.0`, expected u32"},
      {"exponent height", kLayout, R"({"height":1e3})", "invalid type: floating point `1000.0`, expected u32"},
      {"huge integer", kLayout, R"({"x":100000000000000000000})",
       "invalid type: floating point `100000000000000000000.0`, expected i32"},
      {"number for bool", kLayout, R"({"maximized":1})", "invalid type: integer `1`, expected a boolean"},
      {"no maximized", kLayout, R"({"x":0,"y":0,"width":1,"height":1})", "missing field `maximized`"},
      {"layout extremes", kLayout,
       R"({"x":-2147483648,"y":2147483647,"width":4294967295,"height":0,"maximized":false})", "ok"},
      {"layout array short", kLayout, "[1,2,3]", "invalid length 3, expected struct Layout with 5 elements"},
      {"documents not a list", kSession, R"({"documents":{},"activeId":""})", "invalid type: map, expected a sequence"},
      {"document not a record", kSession, R"({"documents":[1],"activeId":""})",
       "invalid type: integer `1`, expected struct Document"},
      {"nested fault alone", kSession, R"({"documents":[{"id":"a"}],"activeId":""})", "missing field `name`"},
      {"layout fault", kSession, R"({"documents":[],"activeId":"","layout":{"x":1}})", "missing field `y`"},
      {"layout not a record", kSession, R"({"documents":[],"activeId":"","layout":[]})",
       "invalid length 0, expected struct Layout with 5 elements"},
      {"session array of two", kSession, R"([[],""])", "ok"},
      {"session array of one", kSession, "[[]]", "invalid length 1, expected struct Session with 3 elements"},
      {"tab without name", kTab, R"({"id":"a"})", "missing field `name`"},
      {"tab not a record", kTab, "5", "invalid type: integer `5`, expected struct TabInfo"},
      {"tab array short", kTab, R"(["a"])", "invalid length 1, expected struct TabInfo with 2 elements"},
  };
  // Json::parse throws on bad syntax, so rows in this table must be well-formed JSON; malformed
  // input belongs in the text table.
  for (const auto& c : cases) EXPECT_EQ(c.read(Json::parse(c.json)), c.expected) << c.what;
}

// Unlike ValueCase, the reader gets the raw text, so rows may be cut off, malformed or invalid
// UTF-8.
struct TextCase {
  const char* what;
  std::function<std::string(std::string_view)> read;
  std::string text;
  const char* expected;
};

const auto kDocumentText = [](std::string_view t) { return outcome(visit_document_json(t)); };
const auto kSessionText = [](std::string_view t) { return outcome(visit_session_json(t)); };
const auto kLayoutText = [](std::string_view t) { return outcome(visit_layout_json(t)); };

// Columns count from 1 and mark the last character read when the fault was noticed. For the
// repeated activeId that is the closing quote of the second key, column 41; for a missing field it
// is the closing brace. Reading stops at the first fault, so {"maximized":1 reports the wrong
// type, not the missing brace. Skipped values are still checked for syntax but not for range,
// which is why 1.5e400 passes and [1,} does not.
TEST(RecordsJsonRead, StoredTextFailuresCarryTheirPosition) {
  const TextCase cases[] = {
      {"duplicate key", kSessionText, R"({"documents":[],"activeId":"a","activeId":"b"})",
       "duplicate field `activeId` at line 1 column 41"},
      {"duplicate optional", kDocumentText, R"({"path":null,"path":null})",
       "duplicate field `path` at line 1 column 19"},
      {"missing field", kDocumentText, R"({"id":"a"})", "missing field `name` at line 1 column 10"},
      {"missing over lines", kLayoutText, "{\n  \"x\": 1,\n  \"y\": 2\n}", "missing field `width` at line 4 column 1"},
      {"whole float", kLayoutText, R"({"x":1,"y":2,"width":3,"height":600.0,"maximized":false})",
       "invalid type: floating point `600.0`, expected u32 at line 1 column 37"},
      {"out of range", kLayoutText, R"({"x":2147483648,"y":0})",
       "invalid value: integer `2147483648`, expected i32 at line 1 column 15"},
      {"number for bool", kLayoutText, R"({"maximized":1)",
       "invalid type: integer `1`, expected a boolean at line 1 column 14"},
      {"nested fault", kSessionText, R"({"documents":[{"id":"a"}],"activeId":""})",
       "missing field `name` at line 1 column 24"},
      {"trailing text", kLayoutText, R"({"x":1,"y":2,"width":3,"height":4,"maximized":false} x)",
       "trailing characters at line 1 column 54"},
      {"trailing whitespace", kLayoutText, "{\"x\":1,\"y\":2,\"width\":3,\"height\":4,\"maximized\":false} \t\r\n",
       "ok"},
      {"long array", kDocumentText, R"(["a",null,"n","m","s","e","l",null,null,1])",
       "trailing characters at line 1 column 41"},
      {"long array by a comma", kDocumentText, R"(["a",null,"n","m","s","e","l",null,null,])",
       "trailing comma at line 1 column 41"},
      {"short array", kDocumentText, R"(["a",null,"n","m","s","e","l"])",
       "invalid length 8, expected struct Document with 9 elements at line 1 column 30"},
      {"null record", kDocumentText, "null", "invalid type: null, expected struct Document at line 1 column 4"},
      {"string record", kLayoutText, R"( "a\"b")",
       R"(invalid type: string "a\"b", expected struct Layout at line 1 column 7)"},
      {"empty text", kLayoutText, "", "EOF while parsing a value at line 1 column 0"},
      {"cut off", kDocumentText, R"({"id":)", "EOF while parsing a value at line 1 column 6"},
      {"bad syntax in an ignored value", kLayoutText, R"({"other":[1,}])", "expected value at line 1 column 13"},
      {"ignored value of any shape", kLayoutText,
       R"({"x":1,"z":{"y":[1.5e400,-0,"\u00e9",{}]},"y":2,"width":3,"height":4,"maximized":true})", "ok"},
      {"raw control character", kLayoutText, "{\"a\":\"\x01\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 7"},
      {"invalid utf-8", kLayoutText, "{\"a\xff\":1}", "invalid unicode code point at line 1 column 5"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(c.text), c.expected) << c.what;
}

TEST(RecordsJsonRead, StoredTextDecodesEscapes) {
  auto short_document =
      visit_session_json(R"({"activeId":"\u00e9\ud83d\ude00\/\t\"","documents":[["i",null,"n","m","s","e","l"]]})");
  // A seven-element document array lacks diskRevision, which has no default.
  EXPECT_EQ(outcome(short_document), "invalid length 8, expected struct Document with 9 elements at line 1 column 82");
  auto session = visit_session_json(R"({"activeId":"\u00e9\ud83d\ude00\/\t\"","documents":[]})");
  ASSERT_TRUE(session) << session.error();
  EXPECT_EQ(session->active_id, "é\xF0\x9F\x98\x80/\t\"");
  EXPECT_EQ(outcome(visit_session_json(R"({"activeId":"\ud83d","documents":[]})")),
            "unexpected end of hex escape at line 1 column 20");
}

TEST(RecordsJsonRead, OptionalLayoutText) {
  // There are two levels to check: the outer result says whether reading worked, the inner
  // optional whether a layout was there. Null is a success with an empty inner value, and spaces
  // around it are allowed.
  auto none = deserialize_optional_layout(" null ");
  ASSERT_TRUE(none) << none.error();
  EXPECT_FALSE(none->has_value());
  auto some = deserialize_optional_layout(R"({"maximized":false,"height":2,"width":1,"y":-1,"x":-2})");
  ASSERT_TRUE(some) << some.error();
  // The input lists the fields backwards, so this proves they are matched by name. The extra
  // parentheses keep the macro from splitting the braces at their commas.
  EXPECT_EQ(*some, (Layout{-2, -1, 1, 2, false}));
  EXPECT_EQ(outcome(deserialize_optional_layout("5")),
            "invalid type: integer `5`, expected struct Layout at line 1 column 1");
  EXPECT_EQ(outcome(deserialize_optional_layout("nul")), "EOF while parsing a value at line 1 column 3");
}

TEST(ReadFailure, FloatingPointIsWrittenInFullWithAFraction) {
  // Values never use an exponent and keep at least one fraction digit, so 1e20 is spelled out with
  // .0 and 1e-7 gets seven decimals. Negative zero keeps its sign.
  const std::pair<double, const char*> cases[] = {
      {600.0, "600.0"},
      {2.5, "2.5"},
      {1e3, "1000.0"},
      {0.1, "0.1"},
      {-1.5, "-1.5"},
      {1e-7, "0.0000001"},
      {1e20, "100000000000000000000.0"},
      {123456789.125, "123456789.125"},
      {-0.0, "-0.0"},
  };
  for (auto [value, text] : cases) EXPECT_EQ(float_text(value), text) << value;
  EXPECT_EQ(found_float(2.5), "floating point `2.5`");
}

}  // namespace
}  // namespace quorvane
