/*
 * Converts text between UTF-8 and UTF-16. Towards UTF-16, to_text_lossy repairs the input first,
 * so the decoding loop meets only complete sequences and makes no checks of its own. Towards
 * UTF-8, the strict and the lossy function share to_utf8, whose flag decides whether an unpaired
 * surrogate ends the conversion or is written as U+FFFD.
 */
#include "core/utf16_text.hpp"

#include <cstdint>

#include "core/utf8_text.hpp"

namespace quorvane::platform {
namespace {

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_high(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Nothing: an unpaired surrogate met while `strict`.
std::optional<std::string> to_utf8(std::u16string_view text, bool strict) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t u = text[i];
    if (is_high(u) && i + 1 < text.size() && is_low(text[i + 1])) {
      // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600. The extra increment below steps over the low half, which would otherwise count as
      // unpaired.
      append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else if (is_high(u) || is_low(u)) {
      if (strict) return std::nullopt;
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

}  // namespace

std::u16string utf8_to_utf16(std::string_view text) {
  // The branches below rely on this pass: without it, a lead byte at the end of the text would
  // make byte(1) to byte(3) read past the end.
  const std::string valid = to_text_lossy(text);
  std::u16string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size();) {
    auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(valid[i + k]); };
    char32_t c;
    std::uint8_t lead = byte(0);
    if (lead < 0x80) {
      c = lead;
      i += 1;
    } else if (lead < 0xE0) {
      c = (char32_t(lead & 0x1F) << 6) | (byte(1) & 0x3F);
      i += 2;
    } else if (lead < 0xF0) {
      c = (char32_t(lead & 0x0F) << 12) | (char32_t(byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
      i += 3;
    } else {
      c = (char32_t(lead & 0x07) << 18) | (char32_t(byte(1) & 0x3F) << 12) | (char32_t(byte(2) & 0x3F) << 6) |
          (byte(3) & 0x3F);
      i += 4;
    }
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      // The inverse of the pairing in to_utf8: 0x1F600 leaves 0xF600, which splits into 0x3D and
      // 0x200, so D83D DE00.
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::optional<std::string> utf16_to_utf8_strict(std::u16string_view text) { return to_utf8(text, true); }

// Dereferencing needs no check, since to_utf8 returns nothing only when strict.
std::string utf16_to_utf8_lossy(std::u16string_view text) { return *to_utf8(text, false); }

}  // namespace quorvane::platform
