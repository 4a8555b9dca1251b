#include "notepad_import/imported_document.hpp"

#include <cstddef>
#include <vector>

#include "core/ascii.hpp"

namespace quorvane {
namespace {

constexpr std::size_t kNameWords = 5;
constexpr std::size_t kNameCharacters = 20;

// The final component after the last "/" or "\"; none when it is empty.
std::optional<std::string_view> windows_file_name(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
  if (name.empty()) return std::nullopt;
  return name;
}

// One scalar value of UTF-8 text and its length in bytes. A malformed byte
// counts as one character that is not white space.
struct Scalar {
  char32_t value;
  std::size_t length;
};

Scalar decode_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) return {0xFFFD, 1};
  char32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return {0xFFFD, 1};
    value = (value << 6) | (next & 0x3F);
  }
  return {value, length};
}

// Unicode's White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string name_from_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size() && words.size() < kNameWords) {
    Scalar scalar = decode_at(text, at);
    if (is_white_space(scalar.value)) {
      at += scalar.length;
      continue;
    }
    const std::size_t start = at;
    while (at < text.size()) {
      scalar = decode_at(text, at);
      if (is_white_space(scalar.value)) break;
      at += scalar.length;
    }
    words.push_back(text.substr(start, at - start));
  }
  std::string joined;
  for (std::string_view word : words) {
    if (!joined.empty()) joined += ' ';
    joined += word;
  }
  std::size_t end = 0;
  for (std::size_t count = 0; end < joined.size() && count < kNameCharacters; ++count)
    end += decode_at(joined, end).length;
  joined.resize(end);
  return joined;
}

}  // namespace

Document build_imported_document(std::string_view key, const std::optional<std::string>& path, std::string_view text) {
  Document document;
  document.id = "notepad-" + std::string(key);
  std::optional<std::string_view> file_name = path ? windows_file_name(*path) : std::nullopt;
  document.name = file_name ? std::string(*file_name) : name_from_words(text);
  document.encoding = "UTF-8";
  document.line_ending = "LF";
  document.saved_line_ending = "LF";
  return document;
}

bool is_markdown_path(std::string_view path) {
  std::optional<std::string_view> name = windows_file_name(path);
  if (!name) return false;
  const std::size_t dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return is_markdown_extension(name->substr(dot + 1));
}

std::string to_lf_line_breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
      continue;
    }
    out += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

}  // namespace quorvane
