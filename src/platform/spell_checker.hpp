#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::platform {

// The system spell checker as the spelling commands use it: a factory for each
// call, one checker per language tag, and enumerators that are
// read one item at a time. Text goes in and comes out as UTF-16, and offsets
// are UTF-16 code units, because that is what the page counts in. Every
// object is used only on the thread that created it (a blocking-pool thread).

// A failed platform call: its code (an HRESULT-style 32-bit value; 0 for a
// call that succeeded without handing back an object) and its message, which
// may be empty.
struct SpellFailure {
  std::uint32_t code = 0;
  std::string message;
};

template <class T>
using SpellResult = std::expected<T, SpellFailure>;

enum class CorrectiveAction { none, get_suggestions, replace, delete_text };

// A string as the platform hands it over: nothing for a null pointer. It may
// hold invalid UTF-16 (an unpaired surrogate); the reader decides what that means.
using PlatformString = std::optional<std::u16string>;

// One reported misspelling. Each property is its own read, which can fail on
// its own; the replacement is read only for CorrectiveAction::replace.
struct ReportedSpellingError {
  SpellResult<std::uint32_t> start = 0u;
  SpellResult<std::uint32_t> length = 0u;
  SpellResult<CorrectiveAction> action = CorrectiveAction::none;
  SpellResult<PlatformString> replacement = PlatformString();
};

// Items one at a time: the next item, nothing at the end, or a failure.
template <class T>
class SpellEnumerator {
 public:
  virtual ~SpellEnumerator() = default;
  virtual SpellResult<std::optional<T>> next() = 0;
};

template <class T>
using SpellEnumeratorPtr = std::unique_ptr<SpellEnumerator<T>>;

// A success may still hand back no object (a null pointer); callers treat that
// as a failure with code 0.
class SpellChecker {
 public:
  virtual ~SpellChecker() = default;
  virtual SpellResult<SpellEnumeratorPtr<ReportedSpellingError>> check(std::u16string_view text) = 0;
  virtual SpellResult<SpellEnumeratorPtr<PlatformString>> suggest(std::u16string_view word) = 0;
};

class SpellCheckerFactory {
 public:
  virtual ~SpellCheckerFactory() = default;
  // The installed languages' tags ("en-US"), in the platform's order.
  virtual SpellResult<SpellEnumeratorPtr<PlatformString>> supported_languages() = 0;
  virtual SpellResult<std::unique_ptr<SpellChecker>> create_checker(std::u16string_view tag) = 0;
};

// The spell-checking facility: owned by start-up (or a test) and shared by every
// call, on any blocking-pool thread. A backend may keep what is costly to start
// (its engine, loaded dictionaries) across calls, guarded for concurrent calls.
class SpellingPlatform {
 public:
  virtual ~SpellingPlatform() = default;
  virtual SpellResult<std::unique_ptr<SpellCheckerFactory>> create_factory() = 0;
  // The user's locale name ("de-AT"), or nothing when it cannot be read.
  virtual std::optional<std::u16string> user_locale() = 0;
};

}  // namespace quorvane::platform
