/*
 * Turns one window-state file into its sequence number and tab keys. The checksum is verified
 * before the body is interpreted, so flags, tab count and GUIDs are read only from bytes that
 * match it. Bytes of the body after the last GUID are ignored, and a count of zero gives an empty
 * key list, not a failure.
 */
#include "notepad_import/window_state.hpp"

#include <limits>

#include "notepad_import/crc32.hpp"
#include "notepad_import/state_cursor.hpp"

namespace quorvane {

namespace {

using Failure = std::unexpected<std::string>;

Failure fail(std::string text) { return Failure(std::move(text)); }

}  // namespace

// Needs at least 16 bytes. Each table entry names the source byte to print next, and -1 writes a
// hyphen; the first three groups are stored little-endian and so run backwards. Bytes 00 to 0f
// give "03020100-0504-0706-0809-0a0b0c0d0e0f".
std::string tab_key_from_guid(std::string_view guid_bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  static constexpr int byte_order[] = {3, 2, 1, 0, -1, 5, 4, -1, 7, 6, -1, 8, 9, -1, 10, 11, 12, 13, 14, 15};
  std::string key;
  key.reserve(36);
  for (int index : byte_order) {
    if (index < 0) {
      key.push_back('-');
      continue;
    }
    const auto byte = static_cast<unsigned char>(guid_bytes[index]);
    key.push_back(digits[byte >> 4]);
    key.push_back(digits[byte & 0x0F]);
  }
  return key;
}

std::expected<WindowStateRecord, std::string> parse_window_state(std::string_view bytes) {
  if (bytes.size() < 2 || bytes.size() > max_window_state_bytes || bytes.substr(0, 2) != "NP") {
    return fail("Unsupported Notepad window state");
  }
  StateCursor cursor{bytes};
  WindowStateRecord record;

  auto sequence = read_state_varint(cursor);
  if (!sequence) return fail(std::move(sequence.error()));
  record.sequence = *sequence;
  auto body_length = read_state_varint(cursor);
  if (!body_length) return fail(std::move(body_length.error()));

  if (*body_length > std::numeric_limits<std::uint64_t>::max() - cursor.position) {
    return fail("Invalid window-state length");
  }
  const std::uint64_t body_end = cursor.position + *body_length;
  // The first test keeps the subtraction in the second from wrapping; the four bytes are the
  // stored checksum.
  if (body_end > bytes.size() || bytes.size() - body_end < 4) return fail("Window-state checksum did not match");
  // Runs from byte 2, so unlike in a tab-state file the sequence number is covered too.
  if (crc32(bytes.substr(2, body_end - 2)) != read_big_endian_u32(bytes.substr(body_end, 4))) {
    return fail("Window-state checksum did not match");
  }

  auto flags = read_state_byte(cursor);
  if (!flags) return fail(std::move(flags.error()));
  if (*flags != 0) return fail("Unsupported window-state flags");

  auto tab_count = read_state_varint(cursor);
  if (!tab_count) return fail(std::move(tab_count.error()));
  // The cap is tested first and keeps the product at 160,000 or less. The limit is the body's end,
  // not the file's, so checksum bytes are never taken for a GUID.
  if (*tab_count > max_window_tabs || cursor.position + 16 * *tab_count > body_end) {
    return fail("Invalid window tab count");
  }
  record.keys.reserve(*tab_count);
  for (std::uint64_t index = 0; index < *tab_count; ++index) {
    record.keys.push_back(tab_key_from_guid(bytes.substr(cursor.position, 16)));
    cursor.position += 16;
  }
  return record;
}

}  // namespace quorvane
