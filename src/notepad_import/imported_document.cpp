/*
 * Builds the document record for an imported tab and holds the path and line-break helpers used
 * around it. A name comes from the last component of the tab's path, or else from the first words
 * of its text. Paths are split by Windows rules whatever system this runs on, so std::filesystem
 * is not used for them.
 */
#include "notepad_import/imported_document.hpp"

#include <cstddef>
#include <vector>

#include "core/ascii.hpp"
#include "core/unicode_text.hpp"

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

// Takes up to five words, joins them with single spaces and cuts the result to twenty characters,
// possibly inside a word. Text that is empty or all white space gives an empty name.
std::string name_from_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size() && words.size() < kNameWords) {
    Scalar scalar = decode_utf8_at(text, at);
    if (is_unicode_white_space(scalar.value)) {
      at += scalar.length;
      continue;
    }
    const std::size_t start = at;
    while (at < text.size()) {
      scalar = decode_utf8_at(text, at);
      if (is_unicode_white_space(scalar.value)) break;
      at += scalar.length;
    }
    words.push_back(text.substr(start, at - start));
  }
  std::string joined;
  for (std::string_view word : words) {
    if (!joined.empty()) joined += ' ';
    joined += word;
  }
  // first_scalars returns the kept beginning, so its size is a byte count that falls between
  // characters: twenty two-byte letters keep 40 bytes.
  joined.resize(first_scalars(joined, kNameCharacters).size());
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
  // A leading dot starts a name, not an extension, so ".md" is not Markdown while "a.md" is.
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
    // Skips the LF of a CR LF pair, which has already been written as one break: CR LF CR becomes
    // two LFs, not three.
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

}  // namespace quorvane
