/*
 * Sends the three spelling commands through the real command table and compares the JSON or error
 * text that comes back. SpellingHost joins the application to a fake shell and a scripted spell
 * checker, whose scripts decide what each language rejects, suggests or fails with. The checker
 * also records what was created, checked, read and still held, which lets tests prove the order of
 * validation and the release of objects. Tests set up the script first and then invoke a command;
 * table-driven ones build a new host for each row, so that no recorded state carries over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/app_config.hpp"
#include "app/dispatch.hpp"
#include "platform/task_runtime.hpp"
#include "support/fake_shell.hpp"
#include "support/scripted_spell_checker.hpp"

namespace quorvane::spelling_tests {
namespace {

using Json = nlohmann::json;
using platform::CorrectiveAction;
using platform::PlatformString;
using platform::ReportedSpellingError;
using platform::SpellFailure;

// These are complete results of SpellingHost::answer(), including the "error: " that it puts in
// front of a failure's message. They are compared for equality, so any change of wording in the
// application shows up here.
constexpr const char* kTooLarge = "error: The spelling request is too large or contains invalid text.";
constexpr const char* kWordTooLong = "error: This word is too long for spelling suggestions.";
constexpr const char* kNoDictionaries =
    "error: No Windows spelling dictionaries are installed. Add a language in Windows language settings.";
// The answer for a well-formed tag that the spell checker does not support.
constexpr const char* kUnknownTag = "error: Windows spelling service: The parameter is incorrect. (0x80070057)";

// The application on the fake shell with the scripted spell checker and the real command table.
struct SpellingHost {
  // Members are initialised in the order of declaration, and the later initialisers use the
  // earlier members: context needs assets, and app needs the shell, runtime, context and checker.
  // Keep app last.
  testing::FakeShell shell;
  platform::TaskRuntime runtime{2, 4};
  AssetTableRecord assets{};
  AppContext context{{}, {}, std::nullopt, EmbeddedAssets(assets), {}};
  testing::ScriptedSpellChecker checker;
  App app{shell, runtime, context, {}, nullptr, &checker};

  // The order of installation matters: en-US comes before de-DE in the supported list, and tests
  // that name no language expect en-US.
  SpellingHost() {
    checker.install({u"en-US", u"de-DE"});
    shell.add_window("main");
    // The handler captures this, so a host must stay where it was built.
    shell.set_command_handler([this](platform::Invocation& inv) { return dispatch_command(app, inv); });
  }
  // Joins the workers before any member is destroyed, so no command still running can reach the
  // app or the checker.
  ~SpellingHost() { runtime.join(); }

  // The answer's exact JSON text, or "error: <message>".
  std::string answer(const std::string& command, Json args = Json::object()) {
    auto result = shell.invoke("main", command, std::move(args));
    // A command must answer exactly once. Any other count becomes text that matches no expected
    // answer, so the comparing test fails and shows the count.
    if (result.answers != 1) return "answered " + std::to_string(result.answers) + " times";
    return result.answer.ok ? result.answer.json_text() : "error: " + result.answer.error;
  }
  // An empty language list is the default and asks the command to choose the language itself.
  std::string check(Json texts, Json languages = Json::array()) {
    return answer("spelling_check", {{"texts", std::move(texts)}, {"languages", std::move(languages)}});
  }
  std::string suggest(const std::string& word, Json languages = Json::array()) {
    return answer("spelling_suggest", {{"word", word}, {"languages", std::move(languages)}});
  }
  // Every object the command obtained was released before it answered.
  void expect_all_released() { EXPECT_EQ(checker.seen().live, 0); }
};

// Repeats whole byte sequences, so multi-byte characters stay intact.
std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Builds an error whose four fields can all be read; the failure tests then overwrite one field
// with an unexpected value. The default replacement is a null string, which differs from empty
// text.
ReportedSpellingError reported(std::uint32_t start, std::uint32_t length, CorrectiveAction action,
                               PlatformString replacement = PlatformString()) {
  return {start, length, action, replacement};
}

// ---- "spelling_languages"

TEST(SpellingLanguages, DefaultFollowsTheUserLocale) {
  // The rows fix this order of choice: a whole-tag match ignoring case, then en-US for a locale
  // that begins with "en-", then the first entry with the same primary subtag, then en-US, then
  // the first entry. For example, en-IN takes en-US although en-GB is listed earlier, while DE-at
  // finds no "DE" entry and no en-US and so ends at the first one, en-GB.
  struct Case {
    std::optional<std::u16string> locale;
    std::vector<std::u16string> supported;
    const char* expected_default;
  };
  const Case cases[] = {
      {u"de-AT", {u"en-GB", u"de-DE", u"de-CH"}, "de-DE"},
      {u"en-IN", {u"fr-FR", u"en-GB", u"en-US"}, "en-US"},
      {u"en-IN", {u"fr-FR", u"en-GB"}, "en-GB"},
      {u"pt-BR", {u"fr-FR", u"en-US"}, "en-US"},
      {u"pt-BR", {u"fr-FR"}, "fr-FR"},
      {u"EN-us", {u"fr-FR", u"en-US"}, "en-US"},
      {u"fr-fr", {u"en-US", u"fr-FR"}, "fr-FR"},
      {std::nullopt, {u"de-DE", u"en-US"}, "en-US"},  // unreadable locale: en-US
      {u"DE-at", {u"en-GB", u"de-DE"}, "en-GB"},      // primary subtags compare with case
      {u"en", {u"de-DE", u"en-GB"}, "en-GB"},         // too short for the en- rule, same primary subtag
  };
  for (const auto& c : cases) {
    SpellingHost host;
    // The host starts with two dictionaries, which would otherwise mix with the row's own list.
    host.checker.supported.clear();
    host.checker.install(c.supported);
    host.checker.locale = c.locale;
    Json answer = Json::parse(host.answer("spelling_languages"));
    EXPECT_EQ(answer["default"], c.expected_default) << answer.dump();
    host.expect_all_released();
  }
}

TEST(SpellingLanguages, AnswersTheSupportedListInOrderCutAt256) {
  SpellingHost host;
  EXPECT_EQ(host.answer("spelling_languages"), R"({"supported":["en-US","de-DE"],"default":"en-US"})");

  host.checker.supported.clear();
  for (int i = 0; i < 300; ++i) {
    const std::string digits = std::to_string(i);
    // Widening each char to a UTF-16 unit is enough here because decimal digits are ASCII. The
    // tags run from x0 to x299.
    host.checker.supported.emplace_back(u"x" + std::u16string(digits.begin(), digits.end()));
  }
  // An enumerator failure past the limit is never reached.
  host.checker.supported_next_failure = SpellFailure{0x80004005, "past the end"};
  Json answer = Json::parse(host.answer("spelling_languages"));
  ASSERT_EQ(answer["supported"].size(), 256u) << answer.dump().substr(0, 200);
  EXPECT_EQ(answer["supported"][255], "x255");
  // No tag matches the locale and en-US is absent, so the first entry is the default.
  EXPECT_EQ(answer["default"], "x0");
}

TEST(SpellingLanguages, Failures) {
  // A failure reads as its message followed by the code in eight hexadecimal digits, or as the
  // code alone when the message is empty. A call that succeeds but yields no object counts as a
  // failure with code 0x00000000.
  struct Case {
    const char* name;
    std::function<void(testing::ScriptedSpellChecker&)> script;
    std::string expected;
  };
  const Case cases[] = {
      {"no dictionaries", [](auto& c) { c.supported.clear(); }, kNoDictionaries},
      {"factory fails, message trimmed",
       [](auto& c) {
         // The trailing space, tab, carriage return and newline have to go, so that the code
         // follows the text after a single space.
         c.factory_failure = SpellFailure{0x80040154, "Class not registered \t\r\n"};
       },
       "error: Windows spelling service: Class not registered (0x80040154)"},
      {"factory without object", [](auto& c) { c.factory_without_object = true; },
       "error: Windows spelling service: 0x00000000"},
      {"failure without message",
       [](auto& c) {
         c.supported_failure = SpellFailure{0x8000FFFF, ""};
       },
       "error: Windows spelling service: 0x8000FFFF"},
      {"enumeration without enumerator", [](auto& c) { c.supported_without_enumerator = true; },
       "error: Windows spelling service: 0x00000000"},
      {"enumeration fails midway",
       [](auto& c) {
         // The failure comes after the installed tags have been read, and the answer is still the
         // error alone, with no partial list.
         c.supported_next_failure = SpellFailure{0x80070005, "Access is denied."};
       },
       "error: Windows spelling service: Access is denied. (0x80070005)"},
  };
  for (const auto& c : cases) {
    SpellingHost host;
    c.script(host.checker);
    EXPECT_EQ(host.answer("spelling_languages"), c.expected) << c.name;
    // Also checked on the failure rows, where an early return could leave a factory or enumerator
    // held.
    host.expect_all_released();
  }
}

TEST(SpellingLanguages, NullAndInvalidTagsBecomeEmptyText) {
  SpellingHost host;
  // A null string and a high surrogate without its partner. Both keep their place in the list as
  // empty text, unlike suggestions, where such strings are dropped.
  host.checker.supported = {PlatformString(), PlatformString(std::u16string(1, char16_t(0xD800))), u"en-US"};
  EXPECT_EQ(host.answer("spelling_languages"), R"({"supported":["","","en-US"],"default":"en-US"})");
}

TEST(SpellingLanguages, WithoutASpellCheckerFailsAsTheFactoryWould) {
  SpellingHost host;
  // The application can run with no checker at all; the command must then give the same text as a
  // factory that reports class not registered.
  host.app.spell_checker = nullptr;
  EXPECT_EQ(host.answer("spelling_languages"), "error: Windows spelling service: Class not registered (0x80040154)");
}

// ---- "spelling_check": arguments, limits and languages

TEST(SpellingCheck, ArgumentsAreReadTextsFirst) {
  SpellingHost host;
  // Both arguments are missing, and the error names texts because it is read first.
  std::string missing = host.answer("spelling_check", Json::object());
  EXPECT_TRUE(missing.starts_with("error: invalid args `texts` for command `spelling_check`: ")) << missing;
  // One element of the wrong type is enough to refuse the whole list.
  std::string malformed = host.check({"a"}, {"en-US", 7});
  EXPECT_TRUE(malformed.starts_with("error: invalid args `languages` for command `spelling_check`: ")) << malformed;
  std::string word = host.answer("spelling_suggest", {{"languages", Json::array()}});
  EXPECT_TRUE(word.starts_with("error: invalid args `word` for command `spelling_suggest`: ")) << word;
  // None of the three requests reached the spell checker: arguments are read before the factory is
  // called.
  EXPECT_EQ(host.checker.seen().factories, 0);
}

TEST(SpellingCheck, InputLimitsInUtf16UnitsBeforeTheSpellChecker) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600: two units
  // The limits are 64 texts and 4096 UTF-16 units per text, and a NUL is refused at any length.
  // Bytes do not count: 2048 emoji and 4096 accented letters are 8192 bytes each, yet both are
  // 4096 units and pass.
  struct Case {
    const char* name;
    Json texts;
    bool accepted;
  };
  const Case cases[] = {
      {"64 texts of 4096 units", Json(std::vector<std::string>(64, std::string(4096, 'a'))), true},
      {"65 texts", Json(std::vector<std::string>(65, "a")), false},
      {"4097 units", Json({"ok", std::string(4097, 'a')}), false},
      {"2048 emoji are 4096 units", Json({repeat(emoji, 2048)}), true},
      {"2048 emoji and one more unit", Json({repeat(emoji, 2048) + "a"}), false},
      {"4096 accented letters are 4096 units", Json({repeat("\xC3\xA9", 4096)}), true},
      {"a NUL", Json({std::string("a\0b", 3)}), false},
  };
  for (const auto& c : cases) {
    SpellingHost host;
    std::string answer = host.check(c.texts);
    if (c.accepted) {
      // An accepted request answers one list for each text, even where nothing is misspelt.
      EXPECT_EQ(Json::parse(answer).size(), c.texts.size()) << c.name;
    } else {
      EXPECT_EQ(answer, kTooLarge) << c.name;
      // Oversized or invalid input is refused before any spell checker object is made.
      EXPECT_EQ(host.checker.seen().factories, 0) << c.name;
    }
  }
}

TEST(SpellingCheck, LimitsComeBeforeLanguageErrors) {
  SpellingHost host;
  // Nine tags are an error of their own, so these requests are wrong in two ways and the answer
  // shows which check runs first.
  Json nine = Json(std::vector<std::string>(9, "en-US"));
  EXPECT_EQ(host.check(Json(std::vector<std::string>(65, "a")), nine), kTooLarge);
  EXPECT_EQ(host.suggest(std::string(129, 'a'), nine), kWordTooLong);
}

TEST(SpellingCheck, LanguageSelection) {
  // created lists the tags for which a checker was made, in order, which shows how far the command
  // got before it answered. The number of tags is checked before any single tag: the first row has
  // a tag of 90 bytes, but the answer is about the count and nothing was created. After that, tags
  // are validated and opened one at a time, so en-US is created, fr-FR fails, and the 86-byte tag
  // behind it is not reported.
  struct Case {
    const char* name;
    std::vector<std::string> languages;
    std::string expected;
    std::vector<std::u16string> created;
  };
  // 3 + 82 = 85 bytes, the longest tag that is passed on. One byte more is refused by the command
  // itself.
  const std::string tag85 = "en-" + std::string(82, 'x');
  const Case cases[] = {
      {"nine tags, some invalid",
       {"en-US", "en-US", "en-US", "en-US", "en-US", "en-US", "en-US", "en-US", std::string(90, 'x')},
       "error: Select up to eight spelling languages.",
       {}},
      {"a tag of 85 bytes goes to the spell checker", {tag85}, kUnknownTag, {}},
      {"a tag of 86 bytes", {tag85 + "x"}, "error: Invalid spelling language.", {}},
      {"a tag with a NUL", {std::string("en\0US", 5)}, "error: Invalid spelling language.", {}},
      {"first failing tag in order", {"en-US", "fr-FR", std::string(86, 'x')}, kUnknownTag, {u"en-US"}},
      {"the same tag twice", {"de-DE", "de-DE"}, "[[]]", {u"de-DE", u"de-DE"}},
      {"no tags: the default", {}, "[[]]", {u"en-US"}},
      {"exact tags only", {"en-us"}, kUnknownTag, {}},
  };
  for (const auto& c : cases) {
    SpellingHost host;
    EXPECT_EQ(host.check({"text"}, c.languages), c.expected) << c.name;
    // A repeated tag creates a second checker; duplicates are not merged.
    EXPECT_EQ(host.checker.seen().created, c.created) << c.name;
    host.expect_all_released();
  }
}

TEST(SpellingCheck, CheckerCreationFailures) {
  SpellingHost host;
  // en-US is opened before de-DE fails, so the release check below covers a checker that had
  // already been obtained.
  host.checker.languages[u"de-DE"].create_failure = SpellFailure{0x80004005, "Unspecified error"};
  EXPECT_EQ(host.check({"a"}, {"en-US", "de-DE"}), "error: Windows spelling service: Unspecified error (0x80004005)");
  host.expect_all_released();
  // Cleared so that the next request meets the missing object and not the scripted failure again.
  host.checker.languages[u"de-DE"].create_failure.reset();
  host.checker.languages[u"de-DE"].create_without_object = true;
  EXPECT_EQ(host.check({"a"}, {"de-DE"}), "error: Windows spelling service: 0x00000000");
}

TEST(SpellingCheck, EmptyTextsStillReportLanguageErrors) {
  SpellingHost host;
  // With no text to check, the languages are still resolved and opened, so a missing dictionary is
  // reported for an empty request as well.
  EXPECT_EQ(host.check(Json::array()), "[]");
  EXPECT_EQ(host.checker.seen().created, std::vector<std::u16string>{u"en-US"});
  EXPECT_EQ(host.check(Json::array(), {"fr-FR"}), kUnknownTag);
  host.checker.supported.clear();
  EXPECT_EQ(host.check(Json::array()), kNoDictionaries);
}

// ---- "spelling_check": what is reported

TEST(SpellingCheck, OffsetsAreUtf16UnitsPastEmojiAndAccents) {
  SpellingHost host;
  host.checker.languages[u"en-US"].rejected = {u"wrld", u"caf\u00e9x"};
  // U+1F600 counts two units, é and ï one each.
  const std::string text = "\xF0\x9F\x98\x80 na\xC3\xAFve caf\xC3\xA9x \xF0\x9F\x98\x80wrld";
  // The emoji fills units 0 and 1, the space 2, the accepted word 3 to 7 and a space 8, so the
  // first error starts at 9 with length 5. The next space is 14 and the second emoji 15 and 16,
  // which puts "wrld" at 17.
  EXPECT_EQ(host.check({"clean", text}, {"en-US"}),
            R"([[],[{"start":9,"length":5,"replacement":null},{"start":17,"length":4,"replacement":null}]])");
  const auto seen = host.checker.seen();
  ASSERT_EQ(seen.checked.size(), 2u);
  // The spell checker receives the text as UTF-16 with nothing normalised or removed, so its
  // offsets can be passed on unchanged.
  EXPECT_EQ(seen.checked[1], u"\U0001F600 na\u00efve caf\u00e9x \U0001F600wrld");
}

TEST(SpellingCheck, CorrectiveActions) {
  SpellingHost host;
  // A low surrogate without its partner cannot be converted to UTF-8.
  const std::u16string lone_surrogate(1, char16_t(0xDC00));
  host.checker.languages[u"en-US"].errors = [&](std::u16string_view) {
    return std::vector<ReportedSpellingError>{
        reported(0, 2, CorrectiveAction::get_suggestions, u"ignored"),
        reported(3, 2, CorrectiveAction::delete_text, u"ignored"),
        reported(6, 2, CorrectiveAction::replace, u"Stra\u00dfe"),
        reported(9, 2, CorrectiveAction::replace, PlatformString()),
        reported(12, 2, CorrectiveAction::replace, lone_surrogate),
        reported(15, 2, CorrectiveAction::none),
        reported(18, 0, CorrectiveAction::replace, u"skipped"),
        reported(4294967295u, 4294967295u, CorrectiveAction::get_suggestions),
    };
  };
  // Suggestion and deletion errors give a null replacement even though a text was scripted. A
  // direct replacement that is null or invalid gives empty text instead. The error at 15 has no
  // action and the one at 18 has no length, so both are left out. The largest 32-bit start and
  // length come through without wrapping.
  EXPECT_EQ(host.check({"any"}, {"en-US"}),
            "[[{\"start\":0,\"length\":2,\"replacement\":null},"
            "{\"start\":3,\"length\":2,\"replacement\":null},"
            "{\"start\":6,\"length\":2,\"replacement\":\"Stra\xC3\x9F"
            "e\"},"
            "{\"start\":9,\"length\":2,\"replacement\":\"\"},"
            "{\"start\":12,\"length\":2,\"replacement\":\"\"},"
            "{\"start\":4294967295,\"length\":4294967295,\"replacement\":null}]]");
}

TEST(SpellingCheck, WindowsCallFailuresAnswerNoPartialResult) {
  const SpellFailure failure{0x80070005, "Access is denied."};
  const std::string expected = "error: Windows spelling service: Access is denied. (0x80070005)";
  // Wraps one error in a callback that returns it for any text. The error is captured by value, so
  // the callback does not depend on the variable it came from.
  auto with_error = [](ReportedSpellingError error) {
    return [error](std::u16string_view) { return std::vector<ReportedSpellingError>{error}; };
  };
  // Each of these errors fails in exactly one field, so every read has a row of its own.
  ReportedSpellingError bad_start = reported(0, 1, CorrectiveAction::get_suggestions);
  bad_start.start = std::unexpected(failure);
  ReportedSpellingError bad_length = reported(0, 1, CorrectiveAction::get_suggestions);
  bad_length.length = std::unexpected(failure);
  ReportedSpellingError bad_action = reported(0, 1, CorrectiveAction::get_suggestions);
  bad_action.action = std::unexpected(failure);
  // The action has to be replace here, because the replacement is not read for other actions.
  ReportedSpellingError bad_replacement = reported(0, 1, CorrectiveAction::replace);
  bad_replacement.replacement = std::unexpected(failure);

  struct Case {
    const char* name;
    std::function<void(testing::ScriptedLanguage&)> script;
    std::string expected;
  };
  const Case cases[] = {
      {"check fails", [&](auto& l) { l.check_failure = failure; }, expected},
      {"check without enumerator", [](auto& l) { l.check_without_enumerator = true; },
       "error: Windows spelling service: 0x00000000"},
      {"next fails", [&](auto& l) { l.errors_next_failure = failure; }, expected},
      {"start fails", [&](auto& l) { l.errors = with_error(bad_start); }, expected},
      {"length fails", [&](auto& l) { l.errors = with_error(bad_length); }, expected},
      {"action fails", [&](auto& l) { l.errors = with_error(bad_action); }, expected},
      {"replacement fails", [&](auto& l) { l.errors = with_error(bad_replacement); }, expected},
  };
  for (const auto& c : cases) {
    SpellingHost host;
    // English already has an error to report for the first text when German fails, so a partial
    // result would be visible in the answer.
    host.checker.languages[u"en-US"].rejected = {u"x"};
    c.script(host.checker.languages[u"de-DE"]);
    // The failure meets the first text already; nothing of either text is answered.
    EXPECT_EQ(host.check({"x", "y"}, {"en-US", "de-DE"}), c.expected) << c.name;
    host.expect_all_released();
  }
}

TEST(SpellingCheck, ReplacementIsReadOnlyForADirectReplacement) {
  SpellingHost host;
  ReportedSpellingError error = reported(1, 3, CorrectiveAction::delete_text);
  // Reading this field would fail the whole request, so a normal answer shows that it was left
  // alone.
  error.replacement = std::unexpected(SpellFailure{0x80004005, "never read"});
  host.checker.languages[u"en-US"].errors = [error](std::u16string_view) {
    return std::vector<ReportedSpellingError>{error};
  };
  EXPECT_EQ(host.check({"a"}, {"en-US"}), R"([[{"start":1,"length":3,"replacement":null}]])");
}

TEST(SpellingCheck, SeveralLanguagesReportOnlyWhatEveryOneRejects) {
  SpellingHost host;
  // French is given no errors, so it stands for a language that accepts everything.
  host.checker.install({u"fr-FR"});
  auto& english = host.checker.languages[u"en-US"];
  auto& german = host.checker.languages[u"de-DE"];
  // The callbacks ignore the text, so the spans need not lie within it: the one at 20 is past the
  // end of every text used below.
  english.errors = [](std::u16string_view) {
    return std::vector<ReportedSpellingError>{reported(0, 4, CorrectiveAction::replace, u"Haus"),
                                              reported(5, 5, CorrectiveAction::get_suggestions),
                                              reported(20, 3, CorrectiveAction::get_suggestions)};
  };
  // Every English span meets a German one; German's [10,12) only touches English [5,10).
  german.errors = [](std::u16string_view) {
    return std::vector<ReportedSpellingError>{reported(2, 5, CorrectiveAction::get_suggestions),
                                              reported(10, 2, CorrectiveAction::get_suggestions),
                                              reported(21, 1, CorrectiveAction::delete_text)};
  };
  // English gives [0,4), [5,10) and [20,23), German [2,7), [10,12) and [21,22). The German [2,7)
  // overlaps the first two English spans and so confirms both, and [21,22) confirms the third.
  // Start, length and replacement come from English alone.
  EXPECT_EQ(host.check({"hous teh ..."}, {"en-US", "de-DE"}),
            R"([[{"start":0,"length":4,"replacement":"Haus"},{"start":5,"length":5,"replacement":null},)"
            R"({"start":20,"length":3,"replacement":null}]])");
  // The first language gives the spans; a language that rejects nothing removes everything.
  EXPECT_EQ(host.check({"hous teh"}, {"de-DE", "en-US"}),
            R"([[{"start":2,"length":5,"replacement":null},{"start":21,"length":1,"replacement":null}]])");
  // French rejects nothing, so no span is confirmed by all three languages.
  EXPECT_EQ(host.check({"hous teh"}, {"en-US", "de-DE", "fr-FR"}), "[[]]");
  // A duplicated tag never removes anything.
  EXPECT_EQ(host.check({"hous"}, {"en-US", "en-US"}),
            R"([[{"start":0,"length":4,"replacement":"Haus"},{"start":5,"length":5,"replacement":null},)"
            R"({"start":20,"length":3,"replacement":null}]])");
}

TEST(SpellingCheck, AWordOnlyOneLanguageRejectsIsNotReported) {
  SpellingHost host;
  host.checker.languages[u"en-US"].rejected = {u"Strasse", u"qwzx"};
  host.checker.languages[u"de-DE"].rejected = {u"colour", u"qwzx"};
  // English rejects "Strasse" and German "colour", so neither is reported. The word both reject
  // starts at 6 + 1 + 7 + 1 = 15.
  EXPECT_EQ(host.check({"colour Strasse qwzx"}, {"en-US", "de-DE"}),
            R"([[{"start":15,"length":4,"replacement":null}]])");
}

// ---- "spelling_suggest"

TEST(SpellingSuggest, WordLimitInUtf16Units) {
  // Two units and four bytes: 64 of them reach the limit of 128 units with 256 bytes, and one more
  // letter exceeds it.
  const std::string emoji = "\xF0\x9F\x98\x80";
  const std::pair<std::string, bool> cases[] = {
      {std::string(128, 'a'), true},    {std::string(129, 'a'), false},  {repeat(emoji, 64), true},
      {repeat(emoji, 64) + "a", false}, {std::string("ab\0", 3), false},
  };
  for (const auto& [word, accepted] : cases) {
    SpellingHost host;
    // No suggestions are scripted, so an accepted word answers an empty list.
    EXPECT_EQ(host.suggest(word), accepted ? "[]" : kWordTooLong) << word.size();
    EXPECT_EQ(host.checker.seen().factories, accepted ? 1 : 0);
  }
}

TEST(SpellingSuggest, MergesSixALanguageInOrderUpToEight) {
  SpellingHost host;
  host.checker.install({u"fr-FR"});
  // Seven strings are scripted, one more than is taken from a language, so a read of "seventh"
  // would change the count below.
  host.checker.languages[u"en-US"].suggestions[u"teh"] = {u"the", u"ten", u"tea", u"tech", u"Teh", u"tee", u"seventh"};
  host.checker.languages[u"de-DE"].suggestions[u"teh"] = {u"the", u"Tee", u"geh", u"reh", u"zeh", u"weh"};
  host.checker.languages[u"fr-FR"].suggestions[u"teh"] = {u"thé", u"té", u"tu", u"te", u"tel", u"tes"};
  // English fills six places. From German, "the" is a duplicate, "Tee" is new because case counts,
  // and "geh" is the eighth, so nothing from French appears.
  EXPECT_EQ(host.suggest("teh", {"en-US", "de-DE", "fr-FR"}), R"(["the","ten","tea","tech","Teh","tee","Tee","geh"])");
  const auto seen = host.checker.seen();
  // French was still asked although the list was already full, so a failure in a later language is
  // not hidden by earlier results.
  EXPECT_EQ(seen.suggested, (std::vector<std::u16string>{u"teh", u"teh", u"teh"}));
  // Six strings a language, never a seventh read.
  EXPECT_EQ(seen.strings_read, 6 + 6 + 6);
  host.expect_all_released();
}

TEST(SpellingSuggest, EmptyWordIsHandedToTheSpellChecker) {
  SpellingHost host;
  // The second string is null and the third is half a surrogate pair.
  host.checker.languages[u"en-US"].suggestions[u""] = {u"a", PlatformString(), std::u16string(1, char16_t(0xD83D))};
  EXPECT_EQ(host.suggest(""), R"(["a"])");  // null and invalid strings give nothing to choose
  EXPECT_EQ(host.checker.seen().suggested, std::vector<std::u16string>{u""});
}

TEST(SpellingSuggest, Failures) {
  const SpellFailure failure{0x80070005, "Access is denied."};
  const std::string expected = "error: Windows spelling service: Access is denied. (0x80070005)";
  struct Case {
    const char* name;
    std::function<void(testing::ScriptedLanguage&)> script;
    std::string expected;
  };
  const Case cases[] = {
      {"suggest fails", [&](auto& l) { l.suggest_failure = failure; }, expected},
      {"suggest without enumerator", [](auto& l) { l.suggest_without_enumerator = true; },
       "error: Windows spelling service: 0x00000000"},
      {"next fails after some strings",
       [&](auto& l) {
         // These two strings and the English one are in hand when the read fails, and all three
         // are discarded.
         l.suggestions[u"teh"] = {u"the", u"ten"};
         l.suggestions_next_failure = failure;
       },
       expected},
      {"a failure past the sixth string is never met",
       [&](auto& l) {
         // Exactly six strings, so the scripted failure waits at the seventh read. With "the" from
         // English the merged list has seven entries, still below the limit of eight.
         l.suggestions[u"teh"] = {u"1", u"2", u"3", u"4", u"5", u"6"};
         l.suggestions_next_failure = failure;
       },
       R"(["the","1","2","3","4","5","6"])"},
  };
  for (const auto& c : cases) {
    SpellingHost host;
    host.checker.languages[u"en-US"].suggestions[u"teh"] = {u"the"};
    c.script(host.checker.languages[u"de-DE"]);
    EXPECT_EQ(host.suggest("teh", {"en-US", "de-DE"}), c.expected) << c.name;
    host.expect_all_released();
  }
  SpellingHost host;
  // One unsupported tag fails the request, even though en-US comes first and could have answered.
  EXPECT_EQ(host.suggest("teh", {"en-US", "xx-XX"}), kUnknownTag);
  EXPECT_EQ(host.suggest("teh", Json(std::vector<std::string>(9, "en-US"))),
            "error: Select up to eight spelling languages.");
}

}  // namespace
}  // namespace quorvane::spelling_tests
