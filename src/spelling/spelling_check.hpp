#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "platform/spell_checker.hpp"
#include "spelling/spelling_service.hpp"

namespace quorvane {

inline constexpr const char* kSpellingRequestInvalid = "The spelling request is too large or contains invalid text.";
inline constexpr const char* kWordTooLong = "This word is too long for spelling suggestions.";

inline constexpr std::size_t kMaxSpellingTexts = 64;
inline constexpr std::size_t kMaxSpellingTextUnits = 4096;
inline constexpr std::size_t kMaxSuggestionWordUnits = 128;
inline constexpr std::size_t kSuggestionsPerLanguage = 6;
inline constexpr std::size_t kMaxSuggestions = 8;

// One misspelling in UTF-16 units; 64-bit so that start + length cannot overflow.
struct SpellingIssue {
  std::uint64_t start = 0;
  std::uint64_t length = 0;
  std::optional<std::string> replacement;  // only for a direct replacement, maybe ""

  bool operator==(const SpellingIssue&) const = default;
};

using SpellingIssues = std::vector<SpellingIssue>;

// The misspellings of one text that every checker reports (the first checker's spans).
std::expected<SpellingIssues, std::string> check_text_spelling(SpellCheckers& checkers, std::u16string_view text);

// Keeps the entries of `first` that overlap an entry of every other list.
SpellingIssues combine_spelling_issues(const SpellingIssues& first, const std::vector<SpellingIssues>& others);

// The whole "spelling_check" / "spelling_suggest" work. Blocking-pool thread.
std::expected<std::vector<SpellingIssues>, std::string> spelling_check_blocking(
    platform::SpellingPlatform* platform, const std::vector<std::string>& texts,
    const std::vector<std::string>& languages);
std::expected<std::vector<std::string>, std::string> spelling_suggest_blocking(
    platform::SpellingPlatform* platform, const std::string& word, const std::vector<std::string>& languages);

void serialize_spelling_issue(std::string& out, const SpellingIssue& issue);
void serialize_spelling_check_result(std::string& out, const std::vector<SpellingIssues>& result);

}  // namespace quorvane
