/*
 * Converts between UTF-8 and UTF-16 and checks or repairs UTF-8, one code point at a time. The
 * decode functions return a scalar and the number of units it took; that length is at least 1, so
 * the loops that advance by it come to an end on broken input too. Lossy conversions put U+FFFD in
 * place of ill-formed parts, and the strict one returns nothing.
 */
#include "core/unicode_text.hpp"

#include <cstdint>
#include <cstring>

namespace quorvane {
namespace {

const unsigned char* bytes_of(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// At an ill-formed sequence: the bytes of its longest valid beginning (at
// least 1), the part that one U+FFFD stands for.
std::size_t maximal_subpart(const unsigned char* p, const unsigned char* end) {
  const unsigned char lead = p[0];
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // The narrowed second-byte ranges shut out overlong forms (after E0 and F0), surrogates (after
    // ED) and values above U+10FFFF (after F4).
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // A stray continuation byte, or a byte that cannot start a sequence, is replaced on its own.
    return 1;
  }
  std::size_t consumed = 1;
  for (std::size_t k = 1; k < length && p + k < end; ++k) {
    const unsigned char c = p[k];
    // For E2 82 41 the byte 82 is accepted and 41 stops the loop, so 2 bytes are replaced by one
    // U+FFFD and 41 is then read as "A".
    if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) break;
    consumed = k + 1;
  }
  return consumed;
}

// Nothing: an unpaired surrogate met while `strict`.
std::optional<std::string> to_utf8(std::u16string_view text, bool strict) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Scalar scalar = decode_utf16_at(text, i);
    // Valid pairs were already joined into a value of 0x10000 or more, so a surrogate seen here is
    // unpaired.
    if (is_surrogate(scalar.value)) {
      if (strict) return std::nullopt;
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, scalar.value);
    }
    i += scalar.length;
  }
  return out;
}

}  // namespace

void append_utf8(std::string& out, char32_t c) {
  unsigned char buffer[4];
  const unsigned char* end = put_utf8(buffer, c);
  out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(end - buffer));
}

Scalar decode_utf8_at(std::string_view text, std::size_t at) {
  // `at` has to be below the size, because the byte there is read without a check.
  const unsigned char* p = bytes_of(text) + at;
  const unsigned char* end = bytes_of(text) + text.size();
  if (std::size_t length = utf8_sequence_length(p, end); length > 0) return {utf8_scalar(p, length), length};
  return {0xFFFD, maximal_subpart(p, end)};
}

bool is_valid_utf8(std::string_view bytes) {
  const unsigned char* p = bytes_of(bytes);
  const unsigned char* end = p + bytes.size();
  while (p < end) {
    // A page's message is megabytes of mostly ASCII: eight bytes at a time while no
    // byte has its high bit set.
    std::uint64_t eight;
    // The length test must come first, or memcpy would read past the end. memcpy also allows an
    // unaligned position.
    if (end - p >= 8 && (std::memcpy(&eight, p, 8), (eight & 0x8080808080808080u) == 0)) {
      p += 8;
      continue;
    }
    const std::size_t length = utf8_sequence_length(p, end);
    if (length == 0) return false;
    p += length;
  }
  return true;
}

std::string to_text_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  const unsigned char* begin = bytes_of(bytes);
  const unsigned char* end = begin + bytes.size();
  for (const unsigned char* p = begin; p < end;) {
    if (std::size_t length = utf8_sequence_length(p, end); length > 0) {
      text.append(bytes.substr(static_cast<std::size_t>(p - begin), length));
      p += length;
    } else {
      text.append("\xEF\xBF\xBD");
      p += maximal_subpart(p, end);
    }
  }
  return text;
}

std::string_view first_scalars(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  // Cuts only between sequences: two scalars of "aé€" are 3 bytes. An ill-formed part counts as
  // one.
  for (std::size_t n = 0; at < text.size() && n < count; ++n) at += decode_utf8_at(text, at).length;
  return text.substr(0, at);
}

Scalar decode_utf16_at(std::u16string_view text, std::size_t at) {
  const char16_t u = text[at];
  // A high surrogate at the end of the text, or without a low one after it, is returned as it is
  // with length 1.
  if (is_high_surrogate(u) && at + 1 < text.size() && is_low_surrogate(text[at + 1]))
    return {0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[at + 1]) - 0xDC00), 2};
  return {u, 1};
}

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Scalar scalar = decode_utf8_at(text, i);
    const char32_t c = scalar.value;
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      // Splits the 20 bits above 0x10000 in two halves: U+1F600 leaves 0xF600, giving D83D and
      // DE00.
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    i += scalar.length;
  }
  return out;
}

std::optional<std::string> utf16_to_utf8_strict(std::u16string_view text) { return to_utf8(text, true); }

// Dereferencing is valid because to_utf8 returns nothing only when `strict` is set.
std::string utf16_to_utf8_lossy(std::u16string_view text) { return *to_utf8(text, false); }

}  // namespace quorvane
