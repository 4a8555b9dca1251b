/*
 * Reads the formatted versions of the clipboard's content, but only when its plain text is the
 * text the caller expects. The text block is decoded and compared first, with line ends evened
 * out; then the HTML fragment and the RTF are read from the same open view. A format that is
 * missing or unusable leaves its field empty, and the answer is null when both are empty. The
 * serializers write that answer as JSON.
 */
#include "clipboard/rich_clipboard.hpp"

#include <algorithm>
#include <charconv>

#include "core/json_write.hpp"
#include "core/unicode_text.hpp"

namespace quorvane {

using platform::ClipboardFormat;

namespace {

// The clipboard's text block as UTF-8: the units before the first NUL unit,
// an odd last byte ignored; nothing for invalid UTF-16.
std::optional<std::string> unicode_text(std::string_view block) {
  std::u16string units;
  units.reserve(block.size() / 2);
  for (std::size_t i = 0; i + 1 < block.size(); i += 2) {
    // The low byte comes first, so 41 00 is "A". The unsigned casts keep a byte of 0x80 or more
    // from being sign-extended into the other half.
    const auto unit = static_cast<char16_t>(static_cast<unsigned char>(block[i]) |
                                            (static_cast<unsigned char>(block[i + 1]) << 8));
    if (unit == 0) break;
    units.push_back(unit);
  }
  return utf16_to_utf8_strict(units);
}

// Each CR LF becomes LF; a lone CR stays.
std::string lf_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only the CR is dropped here; the LF is added on the next round. CR CR LF therefore becomes
    // CR LF.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// Trims Unicode white space from both ends of valid UTF-8.
std::string_view trim(std::string_view text) {
  while (!text.empty()) {
    const Scalar first = decode_utf8_at(text, 0);
    if (!is_unicode_white_space(first.value)) break;
    text.remove_prefix(first.length);
  }
  while (!text.empty()) {
    // Steps back over continuation bytes (10xxxxxx) to the start of the last character, so a
    // multi-byte space such as U+3000 is tested and removed whole.
    std::size_t at = text.size() - 1;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    if (!is_unicode_white_space(decode_utf8_at(text, at).value)) break;
    text.remove_suffix(text.size() - at);
  }
  return text;
}

// The fragment the header marks, when both offsets are usable and it is UTF-8.
std::string html_fragment(std::string_view block) {
  // The lossy copy serves only to search for the header keys. The offsets count bytes of the
  // original block, and replaced bytes could shift positions in the copy, so the fragment is cut
  // from the block.
  const std::string header = to_text_lossy(block);
  const auto start = parse_fragment_offset(header, "StartFragment:");
  if (!start) return {};
  const auto end = parse_fragment_offset(header, "EndFragment:");
  // Equal offsets pass and give an empty fragment. The order test also keeps the length below from
  // wrapping.
  if (!end || *start > *end || *end > block.size()) return {};
  const std::string_view fragment = block.substr(*start, *end - *start);
  return is_valid_utf8(fragment) ? std::string(fragment) : std::string();
}

}  // namespace

void serialize_rich_clipboard_content(std::string& out, const RichClipboardContent& content) {
  out += "{\"html\":";
  append_json_string(out, content.html);
  out += ",\"rtf\":";
  append_json_string(out, content.rtf);
  out += '}';
}

void serialize_rich_clipboard_answer(std::string& out, const std::optional<RichClipboardContent>& content) {
  if (content)
    serialize_rich_clipboard_content(out, *content);
  else
    out += "null";
}

std::optional<std::string> read_clipboard_bytes(platform::ClipboardView& view, ClipboardFormat format) {
  const auto block = view.read(format);
  // A missing, an empty and an oversized block all look the same to the caller; one of exactly
  // kClipboardItemLimit bytes is still accepted.
  if (!block || block->empty() || block->size() > kClipboardItemLimit) return std::nullopt;
  return std::string(*block);
}

// Reads the number after the first occurrence of the key, up to the line's end or the text's end.
// "StartFragment:0000000105" followed by CR LF gives 105; a single leading plus is accepted, while
// a minus sign, inner spaces or no digits give nothing.
std::optional<std::uint64_t> parse_fragment_offset(std::string_view text, std::string_view key) {
  const auto found = text.find(key);
  if (found == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(found + key.size());
  if (rest.empty()) return std::nullopt;
  // A CR before the LF is white space, so the trim takes it too.
  rest = trim(rest.substr(0, rest.find('\n')));
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  for (char c : rest)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  // With only digits left, this catches a number too large for 64 bits.
  if (error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  return value;
}

// Stops at the first NUL and writes each byte from 0x80 up as an RTF hex escape, so 0xE9 becomes
// \'e9. The result is plain ASCII whatever code page the bytes use, which lets it go into a JSON
// string.
std::string rtf_bytes_to_text(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0) break;
    if (byte < 0x80) {
      out += c;
    } else {
      out += "\\'";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

std::optional<RichClipboardContent> read_rich_clipboard(platform::Clipboard& clipboard, std::string_view expected) {
  // The view closes the clipboard on every way out of this function.
  const auto view = clipboard.open();
  if (!view) return std::nullopt;
  const auto text_block = read_clipboard_bytes(*view, ClipboardFormat::unicode_text);
  if (!text_block) return std::nullopt;
  const auto text = unicode_text(*text_block);
  // Both sides are normalised, so a clipboard holding CR LF matches an expected text with bare LF.
  // Any other difference means the formats belong to some other content, and nothing is returned.
  if (!text || lf_line_ends(*text) != lf_line_ends(expected)) return std::nullopt;

  RichClipboardContent content;
  if (const auto html = read_clipboard_bytes(*view, ClipboardFormat::html_format)) content.html = html_fragment(*html);
  const auto rtf = read_clipboard_bytes(*view, ClipboardFormat::rich_text_format);
  if (rtf) content.rtf = rtf_bytes_to_text(*rtf);
  // Unusable HTML alone does not end the read, since the RTF may still serve, and the other way
  // round.
  if (content.html.empty() && content.rtf.empty()) return std::nullopt;
  return content;
}

}  // namespace quorvane
