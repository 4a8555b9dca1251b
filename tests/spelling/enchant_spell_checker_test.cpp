#include "platform/enchant/enchant_spell_checker.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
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
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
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
  EnchantConfig(const EnchantConfig&) = delete;
  EnchantConfig& operator=(const EnchantConfig&) = delete;

 private:
  fs::path folder_;
  std::optional<std::string> previous_;
};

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
  EXPECT_EQ(written(*checked),
            R"([[],[{"start":3,"length":5,"replacement":null},{"start":11,"length":7,"replacement":null}]])");

  auto suggestions = spelling_suggest_blocking(platform.get(), "wrold", {"en-US"});
  ASSERT_TRUE(suggestions) << suggestions.error();
  EXPECT_FALSE(suggestions->empty());
  EXPECT_LE(suggestions->size(), 6u);
  EXPECT_NE(std::find(suggestions->begin(), suggestions->end(), "world"), suggestions->end());

  // Exact tags only: Enchant's own fallback from "en_GB" or "en" to "en_US" is not taken.
  std::vector<std::string> refused_tags = {"en_US", "EN-US", "xx-YY"};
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
    EXPECT_EQ(written(*both), R"([[{"start":11,"length":5,"replacement":null}]])");
  }
}

}  // namespace
}  // namespace quorvane::spelling_tests
