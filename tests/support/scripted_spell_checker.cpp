/*
 * Answers the spelling interfaces from a script: the platform object makes factories, factories
 * make checkers, and both make enumerators. These objects refer back to the ScriptedSpellChecker,
 * which must outlive them, and log what they see through its record(). That log is guarded by a
 * mutex and may be read from another thread. The scripted fields are read without it, so they must
 * stay unchanged while calls run.
 */
#include "support/scripted_spell_checker.hpp"

#include <algorithm>
#include <utility>

namespace quorvane::testing {

using platform::PlatformString;
using platform::ReportedSpellingError;
using platform::SpellFailure;
using platform::SpellResult;

namespace {
constexpr std::uint32_t kInvalidArgument = 0x80070057;
}

// Counts itself among the live objects from creation to release.
class Tracked {
 public:
  explicit Tracked(ScriptedSpellChecker& owner) : owner_(owner) {
    owner_.record([](auto& seen) { ++seen.live; });
  }
  ~Tracked() {
    owner_.record([](auto& seen) { --seen.live; });
  }
  // A copy would be destroyed without having been counted, and the live count would drift.
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;

 protected:
  ScriptedSpellChecker& owner_;
};

class ScriptedStrings : public platform::SpellEnumerator<PlatformString>, Tracked {
 public:
  ScriptedStrings(ScriptedSpellChecker& owner, std::vector<PlatformString> items, std::optional<SpellFailure> failure)
      : Tracked(owner), items_(std::move(items)), failure_(std::move(failure)) {}
  SpellResult<std::optional<PlatformString>> next() override {
    // Counts the call that finds the end or a failure too: reading three strings to the end gives
    // 4.
    owner_.record([](auto& seen) { ++seen.strings_read; });
    // Wrapping the item explicitly keeps a null string distinct from the empty optional that marks
    // the end.
    if (next_ < items_.size()) return std::optional<PlatformString>(items_[next_++]);
    if (failure_) return std::unexpected(*failure_);
    return std::optional<PlatformString>();
  }

 private:
  std::vector<PlatformString> items_;
  std::optional<SpellFailure> failure_;
  std::size_t next_ = 0;
};

class ScriptedErrors : public platform::SpellEnumerator<ReportedSpellingError>, Tracked {
 public:
  ScriptedErrors(ScriptedSpellChecker& owner, std::vector<ReportedSpellingError> items,
                 std::optional<SpellFailure> failure)
      : Tracked(owner), items_(std::move(items)), failure_(std::move(failure)) {}
  SpellResult<std::optional<ReportedSpellingError>> next() override {
    if (next_ < items_.size()) return std::optional<ReportedSpellingError>(items_[next_++]);
    // The position does not move past the end, so further calls repeat the same failure.
    if (failure_) return std::unexpected(*failure_);
    return std::optional<ReportedSpellingError>();
  }

 private:
  std::vector<ReportedSpellingError> items_;
  std::optional<SpellFailure> failure_;
  std::size_t next_ = 0;
};

// Holds its own copy of the language script, so later edits to the owner's map reach only checkers
// created afterwards.
class ScriptedChecker : public platform::SpellChecker, Tracked {
 public:
  ScriptedChecker(ScriptedSpellChecker& owner, ScriptedLanguage language)
      : Tracked(owner), language_(std::move(language)) {}

  SpellResult<platform::SpellEnumeratorPtr<ReportedSpellingError>> check(std::u16string_view text) override {
    // Recorded before the scripted failures, so a test also sees texts whose check failed.
    owner_.record([&](auto& seen) { seen.checked.emplace_back(text); });
    if (language_.check_failure) return std::unexpected(*language_.check_failure);
    // A null pointer here is a successful result without an object, a different case from the
    // failure above.
    if (language_.check_without_enumerator) return nullptr;
    std::vector<ReportedSpellingError> errors;
    if (language_.errors) {
      errors = language_.errors(text);
    } else {
      // The search resumes one unit after each hit, so overlapping matches count: "aa" in "aaa" is
      // reported at 0 and 1. Empty words are skipped because they would match at every position.
      for (const auto& word : language_.rejected)
        for (auto at = text.find(word); !word.empty() && at != std::u16string_view::npos; at = text.find(word, at + 1))
          errors.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(word.size()),
                            platform::CorrectiveAction::get_suggestions, PlatformString()});
      // Hits are gathered word by word, so they need sorting into text order: rejecting "b" and
      // then "a" in "ab" collects 1 before 0. Errors from the `errors` function skip this and keep
      // their order.
      std::sort(errors.begin(), errors.end(), [](const auto& a, const auto& b) { return *a.start < *b.start; });
    }
    return std::make_unique<ScriptedErrors>(owner_, std::move(errors), language_.errors_next_failure);
  }

  SpellResult<platform::SpellEnumeratorPtr<PlatformString>> suggest(std::u16string_view word) override {
    owner_.record([&](auto& seen) { seen.suggested.emplace_back(word); });
    if (language_.suggest_failure) return std::unexpected(*language_.suggest_failure);
    if (language_.suggest_without_enumerator) return nullptr;
    std::vector<PlatformString> items;
    // A word without an entry yields an enumerator with no items, not a failure.
    if (auto found = language_.suggestions.find(std::u16string(word)); found != language_.suggestions.end())
      items = found->second;
    return std::make_unique<ScriptedStrings>(owner_, std::move(items), language_.suggestions_next_failure);
  }

 private:
  ScriptedLanguage language_;
};

class ScriptedFactory : public platform::SpellCheckerFactory, Tracked {
 public:
  explicit ScriptedFactory(ScriptedSpellChecker& owner) : Tracked(owner) {}

  SpellResult<platform::SpellEnumeratorPtr<PlatformString>> supported_languages() override {
    if (owner_.supported_failure) return std::unexpected(*owner_.supported_failure);
    if (owner_.supported_without_enumerator) return nullptr;
    // The enumerator gets its own copy of the tags, so each one starts from the beginning.
    return std::make_unique<ScriptedStrings>(owner_, owner_.supported, owner_.supported_next_failure);
  }

  SpellResult<std::unique_ptr<platform::SpellChecker>> create_checker(std::u16string_view tag) override {
    // Only `languages` is consulted: a tag listed in `supported` alone fails here, and one missing
    // from `supported` can still be created.
    auto found = owner_.languages.find(std::u16string(tag));
    if (found == owner_.languages.end())
      return std::unexpected(SpellFailure{kInvalidArgument, "The parameter is incorrect.\r\n"});
    const ScriptedLanguage& language = found->second;
    if (language.create_failure) return std::unexpected(*language.create_failure);
    if (language.create_without_object) return nullptr;
    // Recorded after the failure checks, so the list holds only tags whose checker is really made.
    owner_.record([&](auto& seen) { seen.created.emplace_back(tag); });
    return std::make_unique<ScriptedChecker>(owner_, language);
  }
};

void ScriptedSpellChecker::install(const std::vector<std::u16string>& tags) {
  for (const auto& tag : tags) {
    supported.emplace_back(tag);
    // An existing entry is left as it is, so a language scripted before install() keeps its
    // script. A tag installed twice appears twice in `supported`.
    languages.try_emplace(tag);
  }
}

ScriptedSpellChecker::Seen ScriptedSpellChecker::seen() const {
  // The copy is made under the lock, so its counts and lists belong to the same moment.
  std::lock_guard lock(mutex_);
  return seen_;
}

SpellResult<std::unique_ptr<platform::SpellCheckerFactory>> ScriptedSpellChecker::create_factory() {
  if (factory_failure) return std::unexpected(*factory_failure);
  if (factory_without_object) return nullptr;
  // Scripted failures return earlier and are not counted.
  record([](auto& seen) { ++seen.factories; });
  return std::make_unique<ScriptedFactory>(*this);
}

std::optional<std::u16string> ScriptedSpellChecker::user_locale() { return locale; }

}  // namespace quorvane::testing
