#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace quorvane {

// Reads Notepad's binary state files front to back; every read either answers
// its value or the failure text that ends the parse.
struct StateCursor {
  std::string_view bytes;
  std::uint64_t position = 2;  // after the "NP" magic
};

// Texts of every state file are capped at this many UTF-16 code units.
inline constexpr std::uint64_t max_state_text_units = 16'000'000;

std::expected<std::string_view, std::string> take_state_bytes(StateCursor& cursor, std::uint64_t count);
std::expected<std::uint8_t, std::string> read_state_byte(StateCursor& cursor);
// Unsigned LEB128 of at most nine bytes, so every value is below 2^63.
std::expected<std::uint64_t, std::string> read_state_varint(StateCursor& cursor);
// `count` little-endian code units, not yet decoded.
std::expected<std::u16string, std::string> read_state_text(StateCursor& cursor, std::uint64_t count);
// Checks the big-endian CRC-32 at the position against the bytes [start, position).
std::expected<void, std::string> verify_state_crc(StateCursor& cursor, std::uint64_t start);

// Big-endian 32-bit number of the first four bytes.
std::uint32_t read_big_endian_u32(std::string_view four_bytes);

}  // namespace quorvane
