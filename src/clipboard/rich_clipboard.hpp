#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clipboard.hpp"

namespace quorvane {

// The formatted versions of the clipboard's content that the page may paste.
struct RichClipboardContent {
  std::string html;  // the "HTML Format" fragment, "" when there is no usable one
  std::string rtf;   // the "Rich Text Format" data as ASCII text, "" when there is none
};

// Items of more than this many bytes, like empty ones, count as absent.
inline constexpr std::size_t kClipboardItemLimit = 16'000'000;

void serialize_rich_clipboard_content(std::string& out, const RichClipboardContent& content);
// Null for no content.
void serialize_rich_clipboard_answer(std::string& out, const std::optional<RichClipboardContent>& content);

// A copy of one clipboard item, or nothing when it is absent, empty or too large.
std::optional<std::string> read_clipboard_bytes(platform::ClipboardView& view, platform::ClipboardFormat format);

// The unsigned decimal value on the rest of the line after the first `key`.
std::optional<std::uint64_t> parse_fragment_offset(std::string_view text, std::string_view key);

// The RTF bytes up to the first NUL as pure ASCII: bytes from 0x80 become \'xx.
std::string rtf_bytes_to_text(std::string_view bytes);

// The clipboard's HTML fragment and RTF when its text equals `expected` (CR LF
// read as LF on both sides); nothing when it cannot be read, the text differs or
// both formats are empty. Blocking pool; opens and closes the clipboard itself.
std::optional<RichClipboardContent> read_rich_clipboard(platform::Clipboard& clipboard, std::string_view expected);

}  // namespace quorvane
