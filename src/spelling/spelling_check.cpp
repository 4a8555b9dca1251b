/*
 * Checks texts for misspellings and gathers suggestions for a word, using one checker per chosen
 * language. Both blocking entry points follow the same path: enforce the size limits, create the
 * factory, select the checkers, then query them in order. A misspelling counts only if every
 * language reports it, while suggestions from the languages are merged. The first failure ends the
 * call and drops what was gathered so far.
 */
#include "spelling/spelling_check.hpp"

#include <algorithm>

#include "core/json_write.hpp"
#include "core/unicode_text.hpp"

namespace quorvane {
namespace {

using platform::CorrectiveAction;

bool has_nul(std::u16string_view text) { return text.find(u'\0') != std::u16string_view::npos; }

// Spans are half-open, so touching ones don't overlap. Start 0, length 5 against start 4, length 3
// gives 4 < 5 and 0 < 7, an overlap; against start 5 the first test, 5 < 5, fails.
bool overlaps(const SpellingIssue& a, const SpellingIssue& b) {
  return b.start < a.start + a.length && a.start < b.start + b.length;
}

std::expected<SpellingIssues, std::string> checker_issues(platform::SpellChecker& checker, std::u16string_view text) {
  auto errors = checker.check(text);
  if (!errors) return std::unexpected(spelling_service_error(errors.error()));
  // A success without an object becomes a failure with code 0, which also guards the dereference
  // in the loop.
  if (!*errors) return std::unexpected(spelling_service_error({}));
  SpellingIssues issues;
  for (;;) {
    auto next = (*errors)->next();
    if (!next) return std::unexpected(spelling_service_error(next.error()));
    if (!*next) break;
    const platform::ReportedSpellingError& error = **next;
    // These three properties must be readable even for an entry that is then skipped, so one
    // failed read fails the whole check.
    if (!error.start) return std::unexpected(spelling_service_error(error.start.error()));
    if (!error.length) return std::unexpected(spelling_service_error(error.length.error()));
    if (!error.action) return std::unexpected(spelling_service_error(error.action.error()));
    // An empty span marks no text and `none` asks for no correction, so neither becomes an issue.
    // The other actions do, but only `replace` carries a replacement.
    if (*error.length == 0 || *error.action == CorrectiveAction::none) continue;
    SpellingIssue issue{*error.start, *error.length, std::nullopt};
    if (*error.action == CorrectiveAction::replace) {
      if (!error.replacement) return std::unexpected(spelling_service_error(error.replacement.error()));
      const platform::PlatformString& text_units = *error.replacement;
      // A null or invalid replacement becomes "", which stays distinct from the nullopt of an
      // issue that has no direct replacement.
      issue.replacement = text_units ? utf16_to_utf8_strict(*text_units).value_or(std::string()) : "";
    }
    issues.push_back(std::move(issue));
  }
  return issues;
}

}  // namespace

SpellingIssues combine_spelling_issues(const SpellingIssues& first, const std::vector<SpellingIssues>& others) {
  SpellingIssues kept;
  for (const auto& issue : first) {
    // With no other lists this is true for each issue, so `first` comes back whole. One empty list
    // among the others makes it false for each issue, so nothing is kept. The other lists need to
    // overlap the issue, not one another.
    bool everywhere = std::all_of(others.begin(), others.end(), [&](const SpellingIssues& list) {
      return std::any_of(list.begin(), list.end(), [&](const SpellingIssue& other) { return overlaps(issue, other); });
    });
    if (everywhere) kept.push_back(issue);
  }
  return kept;
}

std::expected<SpellingIssues, std::string> check_text_spelling(SpellCheckers& checkers, std::u16string_view text) {
  std::vector<SpellingIssues> lists;
  // Later checkers run even when an earlier one finds nothing, so their failures still surface.
  for (auto& checker : checkers) {
    auto issues = checker_issues(*checker, text);
    if (!issues) return std::unexpected(std::move(issues.error()));
    lists.push_back(std::move(*issues));
  }
  if (lists.empty()) return SpellingIssues();
  // The first list is moved out before its slot is erased, which leaves exactly the other
  // checkers' lists to compare with.
  SpellingIssues first = std::move(lists.front());
  lists.erase(lists.begin());
  return combine_spelling_issues(first, lists);
}

std::expected<std::vector<SpellingIssues>, std::string> spelling_check_blocking(
    platform::SpellingPlatform* platform, const std::vector<std::string>& texts,
    const std::vector<std::string>& languages) {
  // Limits first: nothing reaches the spell checker for a request out of bounds.
  if (texts.size() > kMaxSpellingTexts) return std::unexpected(std::string(kSpellingRequestInvalid));
  std::vector<std::u16string> units;
  units.reserve(texts.size());
  for (const auto& text : texts) {
    // Only a text that can still fit is converted, so an oversized one costs no copy.
    if (text.size() > 4 * kMaxSpellingTextUnits) return std::unexpected(std::string(kSpellingRequestInvalid));
    units.push_back(utf8_to_utf16(text));
    if (units.back().size() > kMaxSpellingTextUnits || has_nul(units.back()))
      return std::unexpected(std::string(kSpellingRequestInvalid));
  }
  // Reached for an empty list of texts too, so a missing service or a bad language is still
  // reported then.
  auto service = create_spell_checker_factory(platform);
  if (!service) return std::unexpected(std::move(service.error()));
  // `platform` can be dereferenced here because a null one has already failed in
  // create_spell_checker_factory.
  auto checkers = select_spelling_languages(*platform, *service, languages);
  if (!checkers) return std::unexpected(std::move(checkers.error()));
  std::vector<SpellingIssues> result;
  result.reserve(units.size());
  for (const auto& text : units) {
    auto issues = check_text_spelling(*checkers, text);
    if (!issues) return std::unexpected(std::move(issues.error()));
    // One entry per text, even when it has no issues, so result[i] belongs to texts[i].
    result.push_back(std::move(*issues));
  }
  return result;
}

std::expected<std::vector<std::string>, std::string> spelling_suggest_blocking(
    platform::SpellingPlatform* platform, const std::string& word, const std::vector<std::string>& languages) {
  // The same bound as for texts: 4 * 128 = 512 bytes, where 128 units need at most 384. A NUL in
  // the word gives this same message below.
  if (word.size() > 4 * kMaxSuggestionWordUnits) return std::unexpected(std::string(kWordTooLong));
  const std::u16string units = utf8_to_utf16(word);
  if (units.size() > kMaxSuggestionWordUnits || has_nul(units)) return std::unexpected(std::string(kWordTooLong));
  auto service = create_spell_checker_factory(platform);
  if (!service) return std::unexpected(std::move(service.error()));
  auto checkers = select_spelling_languages(*platform, *service, languages);
  if (!checkers) return std::unexpected(std::move(checkers.error()));
  std::vector<std::string> merged;
  for (auto& checker : *checkers) {
    auto strings = checker->suggest(units);
    if (!strings) return std::unexpected(spelling_service_error(strings.error()));
    if (!*strings) return std::unexpected(spelling_service_error({}));
    // The limit counts items before empty ones are dropped, so a language with one empty string
    // among its first six adds at most five.
    auto suggestions = collect_enum_strings(**strings, kSuggestionsPerLanguage);
    if (!suggestions) return std::unexpected(std::move(suggestions.error()));
    for (auto& suggestion : *suggestions) {
      // An empty suggestion (a null or unreadable string) would delete the word when chosen.
      if (suggestion.empty()) continue;
      // The comparison is exact, so forms that differ in case both stay. The first occurrence
      // keeps its place.
      if (std::find(merged.begin(), merged.end(), suggestion) == merged.end()) merged.push_back(std::move(suggestion));
    }
  }
  // Cut from the end, so earlier languages win: six from the first and four new ones from the
  // second make ten, and the second language's last two go.
  if (merged.size() > kMaxSuggestions) merged.resize(kMaxSuggestions);
  return merged;
}

void serialize_spelling_issue(std::string& out, const SpellingIssue& issue) {
  out += "{\"start\":";
  out += std::to_string(issue.start);
  out += ",\"length\":";
  out += std::to_string(issue.length);
  out += ",\"replacement\":";
  append_json_nullable_string(out, issue.replacement);
  out += '}';
}

// The outer array follows the order of the texts and each inner one holds that text's issues.
void serialize_spelling_check_result(std::string& out, const std::vector<SpellingIssues>& result) {
  append_json_array(out, result, [](std::string& o, const SpellingIssues& issues) {
    append_json_array(o, issues, serialize_spelling_issue);
  });
}

}  // namespace quorvane
