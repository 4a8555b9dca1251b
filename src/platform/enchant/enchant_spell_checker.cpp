#include "platform/enchant/enchant_spell_checker.hpp"

#include <enchant.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/unicode_text.hpp"

namespace quorvane::platform {
namespace {

// HRESULT-style codes, so that failures read as the other backends' do.
constexpr std::uint32_t kFailed = 0x80004005;           // E_FAIL
constexpr std::uint32_t kInvalidArgument = 0x80070057;  // E_INVALIDARG

template <class T>
class ListEnumerator : public SpellEnumerator<T> {
 public:
  explicit ListEnumerator(std::vector<T> items) : items_(std::move(items)) {}
  SpellResult<std::optional<T>> next() override {
    if (next_ == items_.size()) return std::optional<T>();
    return std::optional<T>(std::move(items_[next_++]));
  }

 private:
  std::vector<T> items_;
  std::size_t next_ = 0;
};

template <class T>
SpellEnumeratorPtr<T> enumerate(std::vector<T> items) {
  return std::make_unique<ListEnumerator<T>>(std::move(items));
}

std::string error_text(const char* text, std::string_view fallback) {
  return text && *text ? std::string(text) : std::string(fallback);
}

// Enchant names dictionaries "en_US"; the page and the settings speak "en-US".
std::string to_page_tag(std::string tag) {
  std::replace(tag.begin(), tag.end(), '_', '-');
  return tag;
}

std::string to_enchant_tag(std::string tag) {
  std::replace(tag.begin(), tag.end(), '-', '_');
  return tag;
}

// The folders the Hunspell provider reads, in its order: the user's Enchant folder, then
// the system's.
std::vector<std::filesystem::path> hunspell_folders() {
  std::vector<std::filesystem::path> folders;
  if (const char* config = std::getenv("ENCHANT_CONFIG_DIR"); config && *config) {
    folders.push_back(std::filesystem::path(config) / "hunspell");
  } else if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    folders.push_back(std::filesystem::path(xdg) / "enchant" / "hunspell");
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    folders.push_back(std::filesystem::path(home) / ".config" / "enchant" / "hunspell");
  }
  folders.push_back("/usr/share/hunspell");
  return folders;
}

// The dictionary a tag's file really is: "de_BE.dic" linked to "de_DE.dic" is "de_DE".
// Nothing when no file of the tag is found (another provider's dictionary).
std::optional<std::string> real_dictionary(const std::string& enchant_tag) {
  for (const auto& folder : hunspell_folders()) {
    std::error_code error;
    const auto file = folder / (enchant_tag + ".dic");
    if (!std::filesystem::exists(file, error)) continue;
    const auto real = std::filesystem::canonical(file, error);
    if (error) return std::nullopt;
    return real.stem().string();
  }
  return std::nullopt;
}

// Installed dictionaries by their page tags, sorted; a tag whose file only links to
// another installed dictionary is left out, so that the list and the default language
// name real dictionaries ("de_AT" must not pick the alias "de_BE" of "de_DE").
std::vector<std::string> installed_tags(EnchantBroker* broker) {
  std::vector<std::string> tags;
  // A C callback: nothing may be thrown through it.
  enchant_broker_list_dicts(
      broker,
      [](const char* const tag, const char* const, const char* const, const char* const, void* data) {
        auto& out = *static_cast<std::vector<std::string>*>(data);
        try {
          std::string name = tag ? tag : "";
          if (!name.empty() && std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
        } catch (...) {
        }
      },
      &tags);
  std::vector<std::string> real;
  for (const auto& tag : tags) {
    const auto target = real_dictionary(tag);
    const bool alias =
        target && *target != tag && std::find(tags.begin(), tags.end(), *target) != tags.end();
    if (!alias) real.push_back(to_page_tag(tag));
  }
  std::sort(real.begin(), real.end());
  return real;
}

// One broker for the process with every dictionary it has loaded: loading a dictionary
// costs tens of milliseconds, a check a fraction of that. Neither Enchant's broker nor a
// Hunspell dictionary may be used by two threads at once, so every use takes `lock`.
struct SharedBroker {
  std::mutex lock;
  EnchantBroker* broker = nullptr;
  std::map<std::string, EnchantDict*> dictionaries;  // by Enchant tag

  SharedBroker() = default;
  SharedBroker(const SharedBroker&) = delete;
  SharedBroker& operator=(const SharedBroker&) = delete;
  ~SharedBroker() {
    if (!broker) return;
    for (auto& [tag, dict] : dictionaries) enchant_broker_free_dict(broker, dict);
    enchant_broker_free(broker);
  }
};

bool is_apostrophe(char32_t c) { return c == U'\'' || c == U'\u2019'; }

struct Word {
  std::uint32_t start = 0;   // UTF-16 units
  std::uint32_t length = 0;  // UTF-16 units
};

using Shared = std::shared_ptr<SharedBroker>;

// A checker only borrows its dictionary: the shared broker keeps it loaded.
class EnchantChecker : public SpellChecker {
 public:
  EnchantChecker(Shared shared, EnchantDict* dict) : shared_(std::move(shared)), dict_(dict) {}

  SpellResult<SpellEnumeratorPtr<ReportedSpellingError>> check(std::u16string_view text) override {
    std::lock_guard guard(shared_->lock);
    std::vector<ReportedSpellingError> errors;
    for (const Word& word : split_words(text)) {
      const std::string utf8 = utf16_to_utf8_lossy(text.substr(word.start, word.length));
      int verdict = enchant_dict_check(dict_, utf8.data(), static_cast<ssize_t>(utf8.size()));
      if (verdict < 0)
        return std::unexpected(SpellFailure{kFailed, error_text(enchant_dict_get_error(dict_), "The check failed.")});
      if (verdict > 0) errors.push_back({word.start, word.length, CorrectiveAction::get_suggestions, PlatformString()});
    }
    return enumerate(std::move(errors));
  }

  SpellResult<SpellEnumeratorPtr<PlatformString>> suggest(std::u16string_view word) override {
    std::lock_guard guard(shared_->lock);
    std::vector<PlatformString> out;
    // Enchant refuses an empty word outright; it simply has no suggestions.
    if (word.empty()) return enumerate(std::move(out));
    const std::string utf8 = utf16_to_utf8_lossy(word);
    std::size_t count = 0;
    char** list = enchant_dict_suggest(dict_, utf8.data(), static_cast<ssize_t>(utf8.size()), &count);
    if (!list) {
      const char* error = enchant_dict_get_error(dict_);
      if (error && *error) return std::unexpected(SpellFailure{kFailed, error});
      return enumerate(std::move(out));
    }
    for (std::size_t i = 0; i < count; ++i)
      out.push_back(list[i] ? PlatformString(utf8_to_utf16(list[i])) : PlatformString());
    enchant_dict_free_string_list(dict_, list);
    return enumerate(std::move(out));
  }

 private:
  bool word_char(char32_t c, std::size_t position) const {
    return enchant_dict_is_word_character(dict_, static_cast<std::uint32_t>(c), position) != 0;
  }

  // Our own splitter over the dictionary's word characters: a word starts at a
  // starting character (never an apostrophe), runs over middle characters and
  // gives back trailing ones that cannot end it.
  std::vector<Word> split_words(std::u16string_view text) const {
    struct Unit {
      char32_t c;
      std::uint32_t at;
      std::uint32_t size;
    };
    std::vector<Unit> chars;
    for (std::uint32_t i = 0; i < text.size();) {
      const Scalar scalar = decode_utf16_at(text, i);
      const auto size = static_cast<std::uint32_t>(scalar.length);
      // An unpaired surrogate stays in as a character no word accepts.
      chars.push_back({is_surrogate(scalar.value) ? char32_t(0) : scalar.value, i, size});
      i += size;
    }
    std::vector<Word> words;
    for (std::size_t k = 0; k < chars.size();) {
      if (chars[k].c == 0 || is_apostrophe(chars[k].c) || !word_char(chars[k].c, 0)) {
        ++k;
        continue;
      }
      std::size_t end = k + 1;
      while (end < chars.size() && chars[end].c != 0 && word_char(chars[end].c, 1)) ++end;
      std::size_t last = end;
      while (last > k + 1 && (is_apostrophe(chars[last - 1].c) || !word_char(chars[last - 1].c, 2))) --last;
      const Unit& tail = chars[last - 1];
      words.push_back({chars[k].at, tail.at + tail.size - chars[k].at});
      k = end;
    }
    return words;
  }

  Shared shared_;
  EnchantDict* dict_;
};

class EnchantFactory : public SpellCheckerFactory {
 public:
  explicit EnchantFactory(Shared shared) : shared_(std::move(shared)) {}

  SpellResult<SpellEnumeratorPtr<PlatformString>> supported_languages() override {
    std::lock_guard guard(shared_->lock);
    std::vector<PlatformString> tags;
    for (const auto& tag : installed_tags(shared_->broker)) tags.push_back(utf8_to_utf16(tag));
    return enumerate(std::move(tags));
  }

  SpellResult<std::unique_ptr<SpellChecker>> create_checker(std::u16string_view tag) override {
    std::lock_guard guard(shared_->lock);
    const std::string page_tag = utf16_to_utf8_lossy(tag);
    const auto installed = installed_tags(shared_->broker);
    // Exact tags only: Enchant would otherwise fall back from "en-GB" to any "en".
    if (std::find(installed.begin(), installed.end(), page_tag) == installed.end())
      return std::unexpected(
          SpellFailure{kInvalidArgument, "No installed dictionary has the language tag \"" + page_tag + "\"."});
    const std::string enchant_tag = to_enchant_tag(page_tag);
    auto& dict = shared_->dictionaries[enchant_tag];
    if (!dict) dict = enchant_broker_request_dict(shared_->broker, enchant_tag.c_str());
    if (!dict) {
      shared_->dictionaries.erase(enchant_tag);
      return std::unexpected(SpellFailure{
          kFailed, error_text(enchant_broker_get_error(shared_->broker), "The dictionary could not be loaded.")});
    }
    return std::make_unique<EnchantChecker>(shared_, dict);
  }

 private:
  Shared shared_;
};

class EnchantSpelling : public SpellingPlatform {
 public:
  // The broker starts with the first call, on a blocking-pool thread, and stays.
  SpellResult<std::unique_ptr<SpellCheckerFactory>> create_factory() override {
    std::lock_guard guard(start_lock_);
    if (!shared_) {
      EnchantBroker* broker = enchant_broker_init();
      if (!broker) return std::unexpected(SpellFailure{kFailed, "The Enchant broker could not be started."});
      shared_ = std::make_shared<SharedBroker>();
      shared_->broker = broker;
    }
    return std::make_unique<EnchantFactory>(shared_);
  }

  // The locale the environment names for messages, "de_AT.UTF-8@euro" as "de-AT".
  std::optional<std::u16string> user_locale() override {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* value = std::getenv(name);
      if (!value || !*value) continue;
      std::string locale(value);
      locale = locale.substr(0, locale.find_first_of(".@"));
      if (locale.empty() || locale == "C" || locale == "POSIX") return std::nullopt;
      return utf8_to_utf16(to_page_tag(std::move(locale)));
    }
    return std::nullopt;
  }

 private:
  std::mutex start_lock_;
  Shared shared_;
};

}  // namespace

std::unique_ptr<SpellingPlatform> make_enchant_spell_checker() { return std::make_unique<EnchantSpelling>(); }

}  // namespace quorvane::platform
