#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quorvane {

// Where the bytes of `text` from `at` on first hold one that a JSON string escapes (the
// double quote, the backslash, U+0000 to U+001F), or its size. A note's text is
// megabytes with few of them: eight bytes are tested at a time.
inline std::size_t end_of_plain_json(std::string_view text, std::size_t at) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  const auto has_zero_byte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  while (text.size() - at >= 8) {
    std::uint64_t eight;
    std::memcpy(&eight, text.data() + at, 8);
    const std::uint64_t control = (eight - kOnes * 0x20) & ~eight & kHighs;
    if ((control | has_zero_byte(eight ^ (kOnes * '"')) | has_zero_byte(eight ^ (kOnes * '\\'))) != 0) break;
    at += 8;
  }
  while (at < text.size()) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == '"' || c == '\\' || c < 0x20) break;
    ++at;
  }
  return at;
}

}  // namespace quorvane
