#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// UTF-8 and UTF-16 under one rule: a sequence is well formed when it is the
// shortest form of a scalar value (no surrogates, nothing past U+10FFFF);
// lossy conversions put one U+FFFD where the rule fails.
namespace quorvane {

constexpr bool is_high_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool is_low_surrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
constexpr bool is_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// Length of the well-formed UTF-8 sequence at p (p < end), or 0.
constexpr std::size_t utf8_sequence_length(const unsigned char* p, const unsigned char* end) {
  auto continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
  const unsigned char lead = p[0];
  const auto avail = static_cast<std::size_t>(end - p);
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return avail >= 2 && continuation(p[1]) ? 2 : 0;
  if (lead < 0xF0) {
    if (avail < 3) return 0;
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    return p[1] >= low && p[1] <= high && continuation(p[2]) ? 3 : 0;
  }
  if (lead < 0xF5) {
    if (avail < 4) return 0;
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
    return p[1] >= low && p[1] <= high && continuation(p[2]) && continuation(p[3]) ? 4 : 0;
  }
  return 0;
}

// The scalar value of a well-formed sequence of `length` bytes at p.
constexpr char32_t utf8_scalar(const unsigned char* p, std::size_t length) {
  if (length == 1) return p[0];
  char32_t c = p[0] & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (p[i] & 0x3F);
  return c;
}

// Writes the UTF-8 form of a scalar value (or of a lone surrogate, for callers
// that encode one on purpose) and returns the end.
constexpr unsigned char* put_utf8(unsigned char* out, char32_t c) {
  if (c < 0x80) {
    *out++ = static_cast<unsigned char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<unsigned char>(0xC0 | (c >> 6));
    *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<unsigned char>(0xE0 | (c >> 12));
    *out++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<unsigned char>(0xF0 | (c >> 18));
    *out++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
  }
  return out;
}

void append_utf8(std::string& out, char32_t c);

// One scalar value read from text and the units it took.
struct Scalar {
  char32_t value;
  std::size_t length;
};

// The scalar value at `at` of UTF-8 text; an ill-formed part reads as U+FFFD
// over the bytes of its longest valid beginning (at least one).
Scalar decode_utf8_at(std::string_view text, std::size_t at);

bool is_valid_utf8(std::string_view bytes);

// Bytes as UTF-8 text: each maximal invalid subpart becomes one U+FFFD.
std::string to_text_lossy(std::string_view bytes);

// The first `count` scalar values of UTF-8 text (an ill-formed part counting as one).
std::string_view first_scalars(std::string_view text, std::size_t count);

// The scalar value at `at` of UTF-16: a surrogate pair over two units; an
// unpaired surrogate is itself over one unit.
Scalar decode_utf16_at(std::u16string_view text, std::size_t at);

// UTF-8 text as UTF-16; invalid bytes become U+FFFD first.
std::u16string utf8_to_utf16(std::string_view text);

// UTF-16 as UTF-8, refusing an unpaired surrogate.
std::optional<std::string> utf16_to_utf8_strict(std::u16string_view text);

// UTF-16 as UTF-8, each unpaired surrogate becoming U+FFFD.
std::string utf16_to_utf8_lossy(std::u16string_view text);

// Unicode's White_Space property.
constexpr bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace quorvane
