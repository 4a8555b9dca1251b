/*
 * Runs the Enchant spell checker against the dictionaries installed on the machine and skips tests
 * whose dictionaries are missing. Each test points ENCHANT_CONFIG_DIR at a temporary folder before
 * it creates the checker, so the environment is in place when Enchant starts. It then asks for the
 * supported languages and passes tags to the blocking check and suggest calls. The tests cover
 * real results, linked dictionary files and use from several threads at once.
 */
#include "platform/enchant/enchant_spell_checker.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "spelling/spelling_check.hpp"
#include "spelling/spelling_service.hpp"

namespace quorvane::spelling_tests {
namespace {

namespace fs = std::filesystem;

// Enchant keeps personal word lists in its configuration folder: a fresh one
// per test, never the user's.
class EnchantConfig {
 public:
  EnchantConfig() {
    std::string pattern = (fs::temp_directory_path() / "quorvane-enchant-XXXXXX").string();
    // mkdtemp writes the final name into the string's own buffer, so the pattern is read back only
    // after the call.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    // Copied before setenv, which may invalidate the pointer from getenv. The optional keeps an
    // unset variable apart from one set to empty text.
    if (const char* old = std::getenv("ENCHANT_CONFIG_DIR")) previous_ = old;
    ::setenv("ENCHANT_CONFIG_DIR", folder_.c_str(), 1);
  }
  ~EnchantConfig() {
    if (previous_)
      ::setenv("ENCHANT_CONFIG_DIR", previous_->c_str(), 1);
    else
      ::unsetenv("ENCHANT_CONFIG_DIR");
    fs::remove_all(folder_);
  }
  // A copy would restore the variable and delete the folder a second time.
  EnchantConfig(const EnchantConfig&) = delete;
  EnchantConfig& operator=(const EnchantConfig&) = delete;

  const fs::path& folder() const { return folder_; }

 private:
  fs::path folder_;
  std::optional<std::string> previous_;
};

// Compares whole tags with case, so "en-us" does not count as "en-US".
bool supports(const SpellingLanguages& languages, const std::string& tag) {
  return std::find(languages.supported.begin(), languages.supported.end(), tag) != languages.supported.end();
}

std::string written(const std::vector<SpellingIssues>& result) {
  std::string out;
  serialize_spelling_check_result(out, result);
  return out;
}

TEST(EnchantSpellChecker, ChecksAndSuggestsWithTheInstalledDictionaries) {
  EnchantConfig config;
  auto platform = platform::make_enchant_spell_checker();
  auto languages = spelling_languages_blocking(platform.get());
  if (!languages || !supports(*languages, "en-US"))
    GTEST_SKIP() << "no en_US dictionary: " << (languages ? "" : languages.error());
  EXPECT_TRUE(supports(*languages, languages->default_tag));

  // U+1F600 is two units, the accented letters and the dash one each; the
  // dictionary knows "naive" but not "naïve", and not "wrold's" at unit 11.
  auto checked = spelling_check_blocking(
      platform.get(), {"plain words", "\xF0\x9F\x98\x80 na\xC3\xAFve \xE2\x80\x94 wrold's end."}, {"en-US"});
  ASSERT_TRUE(checked) << checked.error();
  // The emoji takes units 0 and 1 and a space unit 2, so the first word is at 3 with length 5.
  // Space, dash and space fill 8 to 10, which puts the second word at 11; its apostrophe is one of
  // its seven units.
  EXPECT_EQ(written(*checked),
            R"([[],[{"start":3,"length":5,"replacement":null},{"start":11,"length":7,"replacement":null}]])");

  auto suggestions = spelling_suggest_blocking(platform.get(), "wrold", {"en-US"});
  ASSERT_TRUE(suggestions) << suggestions.error();
  EXPECT_FALSE(suggestions->empty());
  EXPECT_LE(suggestions->size(), 6u);
  EXPECT_NE(std::find(suggestions->begin(), suggestions->end(), "world"), suggestions->end());

  // Exact tags only: Enchant's own fallback from "en_GB" or "en" to "en_US" is not taken.
  std::vector<std::string> refused_tags = {"en_US", "EN-US", "xx-YY"};
  // Some machines do have this dictionary, and there the tag would rightly be accepted.
  if (!supports(*languages, "en-NZ")) refused_tags.push_back("en-NZ");
  for (const auto& tag : refused_tags) {
    auto refused = spelling_check_blocking(platform.get(), {"a"}, {tag});
    ASSERT_FALSE(refused) << tag;
    EXPECT_TRUE(refused.error().starts_with("Windows spelling service: ")) << refused.error();
  }

  if (supports(*languages, "de-DE")) {
    // A word is reported only when every language rejects it.
    auto both = spelling_check_blocking(platform.get(), {"Haus house qwzxv"}, {"en-US", "de-DE"});
    ASSERT_TRUE(both) << both.error();
    // German knows "Haus" and English knows "house", so each is dropped. The last word starts at 4
    // + 1 + 5 + 1 = 11.
    EXPECT_EQ(written(*both), R"([[{"start":11,"length":5,"replacement":null}]])");
  }
}

// Sets one environment variable for a test's lifetime.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (previous_)
      ::setenv(name_, previous_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Kept as a pointer without a copy, so the name must outlive this object; a string literal does.
  const char* name_;
  std::optional<std::string> previous_;
};

TEST(EnchantSpellChecker, LinkedDictionariesAreNotLanguagesOfTheirOwn) {
  const fs::path system = "/usr/share/hunspell";
  if (!fs::exists(system / "en_US.dic") || !fs::exists(system / "de_DE.dic"))
    GTEST_SKIP() << "needs the en_US and de_DE dictionaries";
  EnchantConfig config;
  // A user dictionary that is only a link to an installed one, beside a real copy.
  fs::create_directories(config.folder() / "hunspell");
  // A hunspell dictionary is a pair of files, so both the word list and the affix file are linked
  // or copied.
  for (const char* ext : {".dic", ".aff"}) {
    fs::create_symlink(system / (std::string("en_US") + ext), config.folder() / "hunspell" / (std::string("en_ZZ") + ext));
    fs::copy_file(system / (std::string("en_US") + ext), config.folder() / "hunspell" / (std::string("en_YY") + ext));
  }
  // Set before the checker is created. LC_ALL overrides the other locale variables, so the
  // machine's own settings do not affect the default tag.
  ScopedEnv locale("LC_ALL", "de_AT.UTF-8");
  auto platform = platform::make_enchant_spell_checker();
  auto languages = spelling_languages_blocking(platform.get());
  ASSERT_TRUE(languages) << languages.error();
  // Both tags lead to the same words; what separates them is that one is a link and the other a
  // file of its own.
  EXPECT_FALSE(supports(*languages, "en-ZZ"));
  EXPECT_TRUE(supports(*languages, "en-YY"));
  for (const char* alias : {"de-BE", "de-LU"}) {
    // Turns "de-BE" into "de_BE.dic". is_symlink is false for a missing file, so the check applies
    // just where the system ships the alias as a link.
    if (fs::is_symlink(system / (std::string(alias).replace(2, 1, "_") + ".dic"))) {
      EXPECT_FALSE(supports(*languages, alias)) << alias;
    }
  }
  // Austrian German falls back to the real German dictionary, not to an alias of it.
  EXPECT_EQ(languages->default_tag, "de-DE");
  // Leaving an alias out of the list also bars it from checks.
  auto refused = spelling_check_blocking(platform.get(), {"a"}, {"en-ZZ"});
  EXPECT_FALSE(refused);
}

TEST(EnchantSpellChecker, CallsFromSeveralThreadsShareTheLoadedDictionaries) {
  EnchantConfig config;
  auto platform = platform::make_enchant_spell_checker();
  auto languages = spelling_languages_blocking(platform.get());
  if (!languages || !supports(*languages, "en-US")) GTEST_SKIP() << "no en_US dictionary";
  // Each text has three misspelt words: "brwon", "jumsp" and "dgo".
  std::vector<std::string> texts(64, "the quick brwon fox jumsp over the lazy dgo");
  std::vector<std::thread> threads;
  // The threads count failures here, and the single assertion runs on the main thread after the
  // join.
  std::atomic<int> failures = 0;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop goes on changing it; the other captures stay alive
    // until the threads are joined.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        if (t % 2 == 0) {
          auto checked = spelling_check_blocking(platform.get(), texts, {"en-US"});
          // The size is compared first, so that index 63, the last text, exists when it is read.
          if (!checked || checked->size() != texts.size() || (*checked)[63].size() != 3) ++failures;
        } else {
          auto suggested = spelling_suggest_blocking(platform.get(), "brwon", {"en-US"});
          if (!suggested || std::find(suggested->begin(), suggested->end(), "brown") == suggested->end()) ++failures;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace quorvane::spelling_tests
