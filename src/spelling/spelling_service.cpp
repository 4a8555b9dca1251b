/*
 * Opens the spelling service for one call, turns language tags into checkers and picks a default
 * language. Callers create the factory first and pass it on to list languages or select checkers;
 * an empty selection goes through the language list to find the default. Platform failures,
 * including a success that hands back no object, leave here as text built by
 * spelling_service_error.
 */
#include "spelling/spelling_service.hpp"

#include <cstdio>

#include "core/ascii.hpp"
#include "core/json_write.hpp"
#include "core/unicode_text.hpp"

namespace quorvane {
namespace {

// What CoCreateInstance reports when the factory's class is not there.
constexpr std::uint32_t kClassNotRegistered = 0x80040154;

// Pads to eight digits, so code 0 reads "0x00000000". The ten characters and the terminator fit
// the buffer.
std::string hex_code(std::uint32_t code) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(code));
  return buffer;
}

// System messages often end in a line break, which would otherwise split the text from the code
// added after it. The result is a view into the caller's string.
std::string_view trim_trailing_space(std::string_view text) {
  while (!text.empty() && std::string_view("\t\n\v\f\r ").find(text.back()) != std::string_view::npos)
    text.remove_suffix(1);
  return text;
}

// "en-US" gives "en". Without a hyphen find() returns npos and the whole tag is kept.
std::string_view primary_subtag(std::string_view tag) { return tag.substr(0, tag.find('-')); }

bool contains(const std::vector<std::string>& tags, std::string_view tag) {
  for (const auto& t : tags)
    if (t == tag) return true;
  return false;
}

}  // namespace

std::string spelling_service_error(const platform::SpellFailure& failure) {
  // Copied into a string at once, so the trimmed text doesn't depend on how long the converted
  // message lives. A message of white space alone counts as empty.
  const std::string message(trim_trailing_space(to_text_lossy(failure.message)));
  std::string text = kSpellingServicePrefix;
  if (!message.empty())
    text += message + " (" + hex_code(failure.code) + ")";
  else
    text += hex_code(failure.code);
  return text;
}

std::expected<SpellingService, std::string> create_spell_checker_factory(platform::SpellingPlatform* platform) {
  if (!platform) return std::unexpected(spelling_service_error({kClassNotRegistered, "Class not registered"}));
  auto factory = platform->create_factory();
  if (!factory) return std::unexpected(spelling_service_error(factory.error()));
  if (!*factory) return std::unexpected(spelling_service_error({}));
  return SpellingService{std::move(*factory)};
}

std::expected<std::vector<std::string>, std::string> collect_enum_strings(
    platform::SpellEnumerator<platform::PlatformString>& strings, std::size_t limit) {
  std::vector<std::string> out;
  // The size is tested before next(), so no item past the limit is read, and a list cut short by
  // the limit looks the same as one that ended.
  while (out.size() < limit) {
    auto item = strings.next();
    if (!item) return std::unexpected(spelling_service_error(item.error()));
    if (!*item) break;
    const platform::PlatformString& text = **item;
    // Unreadable items keep their place as "" and count towards the limit; callers decide whether
    // to drop them.
    out.push_back(text ? utf16_to_utf8_strict(*text).value_or(std::string()) : std::string());
  }
  return out;
}

std::expected<std::unique_ptr<platform::SpellChecker>, std::string> parse_spelling_language(
    platform::SpellCheckerFactory& factory, std::string_view tag) {
  // Only length and NUL are checked here. Whether the language exists is left to create_checker,
  // whose failure is reported as a service error, not as kInvalidLanguage.
  if (tag.size() > kMaxLanguageTagBytes || tag.find('\0') != std::string_view::npos)
    return std::unexpected(std::string(kInvalidLanguage));
  auto checker = factory.create_checker(utf8_to_utf16(tag));
  if (!checker) return std::unexpected(spelling_service_error(checker.error()));
  if (!*checker) return std::unexpected(spelling_service_error({}));
  return std::move(*checker);
}

std::expected<SpellCheckers, std::string> select_spelling_languages(platform::SpellingPlatform& platform,
                                                                    SpellingService& service,
                                                                    std::span<const std::string> tags) {
  // Declared outside the branch because `tags` is a span that doesn't own its strings: after the
  // reassignment below it points into this vector, which the loop still reads.
  std::vector<std::string> chosen;
  if (tags.empty()) {
    auto languages = supported_spelling_languages(platform, service);
    if (!languages) return std::unexpected(std::move(languages.error()));
    chosen.push_back(std::move(languages->default_tag));
    tags = chosen;
  } else if (tags.size() > kMaxSpellingLanguages) {
    return std::unexpected(std::string(kTooManyLanguages));
  }
  SpellCheckers checkers;
  for (const auto& tag : tags) {
    auto checker = parse_spelling_language(*service.factory, tag);
    // One tag that fails ends the selection, so a caller never gets fewer checkers than it asked
    // for.
    if (!checker) return std::unexpected(std::move(checker.error()));
    checkers.push_back(std::move(*checker));
  }
  return checkers;
}

std::expected<SpellingLanguages, std::string> supported_spelling_languages(platform::SpellingPlatform& platform,
                                                                           SpellingService& service) {
  auto strings = service.factory->supported_languages();
  if (!strings) return std::unexpected(spelling_service_error(strings.error()));
  if (!*strings) return std::unexpected(spelling_service_error({}));
  auto tags = collect_enum_strings(**strings, kMaxSupportedLanguages);
  // Frees the enumerator inside the result, on success and failure alike; the tags are already
  // copied out.
  strings->reset();
  if (!tags) return std::unexpected(std::move(tags.error()));
  // choose_default_language needs a non-empty list, because its last resort is front().
  if (tags->empty()) return std::unexpected(std::string(kNoDictionaries));
  std::optional<std::string> locale;
  if (auto units = platform.user_locale()) locale = utf16_to_utf8_lossy(*units);
  // Chosen before `tags` is moved into the result, since it reads that list.
  std::string default_tag = choose_default_language(*tags, std::move(locale));
  return SpellingLanguages{std::move(*tags), std::move(default_tag)};
}

// Tries an exact match, then en-US for other English locales, then the same primary language, then
// en-US, then the first tag. With en-GB, en-US and de-DE installed, "en-AU" gives en-US although
// en-GB comes first, "de-AT" gives de-DE and "fr-FR" gives en-US.
std::string choose_default_language(const std::vector<std::string>& supported, std::optional<std::string> locale) {
  const std::string user = locale.value_or("en-US");
  for (const auto& tag : supported)
    if (ascii_iequals(tag, user)) return tag;
  // A bare "en" has no hyphen and skips this step, so it gets the first English tag in the list
  // instead.
  if (user.size() >= 3 && user.starts_with("en-") && contains(supported, "en-US")) return "en-US";
  for (const auto& tag : supported)
    if (primary_subtag(tag) == primary_subtag(user)) return tag;
  if (contains(supported, "en-US")) return "en-US";
  return supported.front();
}

std::expected<SpellingLanguages, std::string> spelling_languages_blocking(platform::SpellingPlatform* platform) {
  auto service = create_spell_checker_factory(platform);
  if (!service) return std::unexpected(std::move(service.error()));
  // A null platform has already failed above, so the dereference is reached only with a real one.
  return supported_spelling_languages(*platform, *service);
}

// The default is one of the supported tags, spelled the same way, so a reader can match the two by
// plain comparison.
void serialize_spelling_languages_result(std::string& out, const SpellingLanguages& languages) {
  out += "{\"supported\":";
  append_json_array(out, languages.supported, [](std::string& o, const std::string& t) { append_json_string(o, t); });
  out += ",\"default\":";
  append_json_string(out, languages.default_tag);
  out += '}';
}

}  // namespace quorvane
