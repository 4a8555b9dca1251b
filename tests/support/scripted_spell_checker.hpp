#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/spell_checker.hpp"

namespace quorvane::testing {

// What one language tag's checker does. Every failure can be scripted, at each
// call that can fail; items of an enumerator come first, then its failure.
struct ScriptedLanguage {
  // Reported wherever they occur in a text (whole substrings, UTF-16 offsets),
  // with CorrectiveAction::get_suggestions.
  std::vector<std::u16string> rejected;
  // When set, replaces `rejected`: the errors reported for a text, as they are.
  std::function<std::vector<platform::ReportedSpellingError>(std::u16string_view)> errors;
  std::map<std::u16string, std::vector<platform::PlatformString>> suggestions;

  std::optional<platform::SpellFailure> create_failure;
  bool create_without_object = false;
  std::optional<platform::SpellFailure> check_failure;
  bool check_without_enumerator = false;
  std::optional<platform::SpellFailure> errors_next_failure;
  std::optional<platform::SpellFailure> suggest_failure;
  bool suggest_without_enumerator = false;
  std::optional<platform::SpellFailure> suggestions_next_failure;
};

// A spell checker whose languages, answers and failures a test writes. Script
// it before invoking a command; read what it saw once the command answered.
class ScriptedSpellChecker : public platform::SpellingPlatform {
 public:
  // The supported tags in order; an entry may be null or invalid UTF-16.
  std::vector<platform::PlatformString> supported;
  std::optional<std::u16string> locale = u"en-US";
  // A tag not listed here fails to create with E_INVALIDARG.
  std::map<std::u16string, ScriptedLanguage> languages;

  std::optional<platform::SpellFailure> factory_failure;
  bool factory_without_object = false;
  std::optional<platform::SpellFailure> supported_failure;
  bool supported_without_enumerator = false;
  std::optional<platform::SpellFailure> supported_next_failure;

  // Installs `tags` as supported languages, each with an empty script.
  void install(const std::vector<std::u16string>& tags);

  // --- what the checker saw
  struct Seen {
    int factories = 0;
    std::vector<std::u16string> created;  // checkers, by tag, in creation order
    std::vector<std::u16string> checked;  // texts, once per checker
    std::vector<std::u16string> suggested;
    int strings_read = 0;  // next() calls on string enumerators
    int live = 0;          // objects not yet released
  };
  Seen seen() const;

  // --- platform::SpellingPlatform
  platform::SpellResult<std::unique_ptr<platform::SpellCheckerFactory>> create_factory() override;
  std::optional<std::u16string> user_locale() override;

 private:
  friend class Tracked;
  friend class ScriptedFactory;
  friend class ScriptedChecker;
  friend class ScriptedStrings;
  friend class ScriptedErrors;
  template <class F>
  void record(F&& change) {
    std::lock_guard lock(mutex_);
    change(seen_);
  }

  mutable std::mutex mutex_;
  Seen seen_;
};

}  // namespace quorvane::testing
