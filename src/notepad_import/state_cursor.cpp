/*
 * Reads numbers, texts and checksums from a borrowed byte buffer, on which the tab-state and
 * window-state parsers build. The cursor reads all end in take_state_bytes, the one place here
 * that moves the position, after its bounds checks have passed. A failed take leaves the position
 * alone, but a longer read may already have consumed earlier bytes, so a caller should end the
 * parse on failure.
 */
#include "notepad_import/state_cursor.hpp"

#include <limits>

#include "notepad_import/crc32.hpp"

namespace quorvane {

std::expected<std::string_view, std::string> take_state_bytes(StateCursor& cursor, std::uint64_t count) {
  // Tested by subtraction because the sum could wrap: at position 2, a count of 2^64 - 1 would
  // give an end of 1 and pass the size test below.
  if (count > std::numeric_limits<std::uint64_t>::max() - cursor.position) {
    return std::unexpected(std::string("Invalid state length"));
  }
  const std::uint64_t end = cursor.position + count;
  if (end > cursor.bytes.size()) return std::unexpected(std::string("Incomplete state"));
  const std::string_view taken = cursor.bytes.substr(cursor.position, count);
  cursor.position = end;
  return taken;
}

std::expected<std::uint8_t, std::string> read_state_byte(StateCursor& cursor) {
  auto taken = take_state_bytes(cursor, 1);
  if (!taken) return std::unexpected(std::move(taken.error()));
  return static_cast<std::uint8_t>((*taken)[0]);
}

std::expected<std::uint64_t, std::string> read_state_varint(StateCursor& cursor) {
  std::uint64_t value = 0;
  for (int index = 0; index < 9; ++index) {
    auto byte = read_state_byte(cursor);
    if (!byte) return std::unexpected(std::move(byte.error()));
    // The low seven bits carry the value, lowest group first: 0x96 0x01 gives 22 | (1 << 7) = 150.
    value |= static_cast<std::uint64_t>(*byte & 0x7Fu) << (7 * index);
    if ((*byte & 0x80u) == 0) return value;
  }
  return std::unexpected(std::string("Invalid state integer"));
}

std::expected<std::u16string, std::string> read_state_text(StateCursor& cursor, std::uint64_t count) {
  // The cap comes before the doubling, so 2 * count cannot overflow, and the bytes are taken
  // before the string is allocated, so a false length costs no memory.
  if (count > max_state_text_units) return std::unexpected(std::string("State text exceeds import limit"));
  auto taken = take_state_bytes(cursor, 2 * count);
  if (!taken) return std::unexpected(std::move(taken.error()));
  std::u16string units(count, u'\0');
  for (std::uint64_t index = 0; index < count; ++index) {
    const auto low = static_cast<unsigned char>((*taken)[2 * index]);
    const auto high = static_cast<unsigned char>((*taken)[2 * index + 1]);
    units[index] = static_cast<char16_t>(low | (high << 8));
  }
  return units;
}

std::uint32_t read_big_endian_u32(std::string_view four_bytes) {
  std::uint32_t value = 0;
  for (int index = 0; index < 4; ++index) {
    value = (value << 8) | static_cast<unsigned char>(four_bytes[index]);
  }
  return value;
}

std::expected<void, std::string> verify_state_crc(StateCursor& cursor, std::uint64_t start) {
  // Noted before the stored checksum is taken, since that moves the position four bytes past the
  // covered range.
  const std::uint64_t covered_end = cursor.position;
  auto stored = take_state_bytes(cursor, 4);
  if (!stored) return std::unexpected(std::move(stored.error()));
  const std::uint32_t computed = crc32(cursor.bytes.substr(start, covered_end - start));
  if (computed != read_big_endian_u32(*stored)) {
    return std::unexpected(std::string("State checksum did not match"));
  }
  return {};
}

}  // namespace quorvane
