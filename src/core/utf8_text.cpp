#include "core/utf8_text.hpp"

#include <cstddef>

namespace quorvane {
namespace {

// Length of the valid sequence at `i`, or 0 with `consumed` set to the bytes of
// its longest valid beginning (at least 1), the part that one U+FFFD replaces.
std::size_t sequence_at(std::string_view s, std::size_t i, std::size_t& consumed) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char lead = byte(i);
  consumed = 1;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (i + k >= s.size()) return 0;
    unsigned char c = byte(i + k);
    bool ok = k == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
    if (!ok) return 0;
    consumed = k + 1;
  }
  return length;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0, consumed = 0; i < bytes.size();) {
    std::size_t length = sequence_at(bytes, i, consumed);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string to_text_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0, consumed = 0; i < bytes.size();) {
    if (std::size_t length = sequence_at(bytes, i, consumed); length > 0) {
      text.append(bytes.substr(i, length));
      i += length;
    } else {
      text.append("\xEF\xBF\xBD");
      i += consumed;
    }
  }
  return text;
}

}  // namespace quorvane
