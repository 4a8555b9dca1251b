#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spell_checker.hpp"

namespace quorvane {

inline constexpr const char* kSpellingServicePrefix = "Windows spelling service: ";
inline constexpr const char* kTooManyLanguages = "Select up to eight spelling languages.";
inline constexpr const char* kInvalidLanguage = "Invalid spelling language.";
inline constexpr const char* kNoDictionaries =
    "No Windows spelling dictionaries are installed. Add a language in Windows language settings.";

inline constexpr std::size_t kMaxSpellingLanguages = 8;
inline constexpr std::size_t kMaxLanguageTagBytes = 85;
inline constexpr std::size_t kMaxSupportedLanguages = 256;

// One call's factory. Declared before the call's checkers, so that they go first.
struct SpellingService {
  std::unique_ptr<platform::SpellCheckerFactory> factory;
};

using SpellCheckers = std::vector<std::unique_ptr<platform::SpellChecker>>;

struct SpellingLanguages {
  std::vector<std::string> supported;
  std::string default_tag;
};

// "Windows spelling service: " and the failure's description.
std::string spelling_service_error(const platform::SpellFailure& failure);

// This call's factory; a missing facility fails as an unregistered class would.
std::expected<SpellingService, std::string> create_spell_checker_factory(platform::SpellingPlatform* platform);

// Up to `limit` strings; a null item or invalid UTF-16 gives "".
std::expected<std::vector<std::string>, std::string> collect_enum_strings(
    platform::SpellEnumerator<platform::PlatformString>& strings, std::size_t limit);

std::expected<std::unique_ptr<platform::SpellChecker>, std::string> parse_spelling_language(
    platform::SpellCheckerFactory& factory, std::string_view tag);

// One checker per tag in order, duplicates included; no tags: the default language alone.
std::expected<SpellCheckers, std::string> select_spelling_languages(platform::SpellingPlatform& platform,
                                                                    SpellingService& service,
                                                                    std::span<const std::string> tags);

std::expected<SpellingLanguages, std::string> supported_spelling_languages(platform::SpellingPlatform& platform,
                                                                           SpellingService& service);

// The default among non-empty `supported` for the user's locale (nothing: unreadable).
std::string choose_default_language(const std::vector<std::string>& supported, std::optional<std::string> locale);

// The whole "spelling_languages" call. Blocking-pool thread.
std::expected<SpellingLanguages, std::string> spelling_languages_blocking(platform::SpellingPlatform* platform);

void serialize_spelling_languages_result(std::string& out, const SpellingLanguages& languages);

}  // namespace quorvane
