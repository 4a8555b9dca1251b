/*
 * Turns fixture structs into the bytes of Notepad state files, using varints, UTF-16LE text and a
 * CRC-32 as shared building blocks. The tab, window and edit chunk writers each assemble the
 * checksummed part first, because the checksum is computed from those finished bytes and follows
 * them. Flags, sequences and the path length go out as the fixture gives them, so a test can build
 * files whose fields contradict each other.
 */
#include "support/notepad_state_writer.hpp"

namespace quorvane::testing {
namespace {

// Bit by bit and apart from the reader's table, so one fault cannot hide in both.
std::uint32_t fixture_crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    // The subtraction gives all ones when the low bit is set and zero otherwise, so the polynomial
    // is applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

}  // namespace

std::string varint_bytes(std::uint64_t value) {
  std::string out;
  // The loop body runs at least once, so zero still yields one byte. 300 becomes AC 02: the low
  // seven bits with the continuation bit, then the rest.
  do {
    unsigned char byte = value & 0x7F;
    value >>= 7;
    if (value != 0) byte |= 0x80;
    out.push_back(static_cast<char>(byte));
  } while (value != 0);
  return out;
}

std::string utf16le_bytes(std::u16string_view units) {
  std::string out;
  for (char16_t unit : units) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
  return out;
}

std::string crc_bytes(std::string_view covered) {
  const std::uint32_t crc = fixture_crc32(covered);
  return {static_cast<char>(crc >> 24), static_cast<char>(crc >> 16), static_cast<char>(crc >> 8),
          static_cast<char>(crc)};
}

std::string tab_state_bytes(const TabStateFixture& fixture) {
  std::string header;
  header.push_back(static_cast<char>(fixture.saved_flag));
  header += varint_bytes(fixture.path_length);
  if (fixture.saved_flag == 1) {
    header += utf16le_bytes(fixture.path);
    header += varint_bytes(300);
    header += "\x11\x22";
    header += varint_bytes(7);
    header += std::string(34, '\x5A');
  }
  header += varint_bytes(1'000'000);
  header += varint_bytes(0);
  header += "\x01\x02\x03";
  header += varint_bytes(fixture.version);
  header += "\x01\x01";
  // Version 3 carries one more byte; a value that would misread as a text length.
  if (fixture.version == 3) header += "\x05";
  // Counts UTF-16 units, not bytes: "ab" writes 2 and then four bytes.
  header += varint_bytes(fixture.text.size());
  header += utf16le_bytes(fixture.text);
  header.push_back(static_cast<char>(fixture.recovery));
  // Magic and sequence stay outside this checksum; in a window state the sequence is covered.
  return "NP" + varint_bytes(fixture.sequence) + header + crc_bytes(header);
}

TabStateFixture saved_tab(std::u16string path, std::u16string text) {
  TabStateFixture fixture;
  fixture.saved_flag = 1;
  // The size must be taken before the path is moved from.
  fixture.path_length = path.size();
  fixture.path = std::move(path);
  fixture.text = std::move(text);
  return fixture;
}

std::string edit_chunk_bytes(const EditChunkFixture& chunk) {
  const std::string covered = varint_bytes(chunk.position) + varint_bytes(chunk.deleted) +
                              varint_bytes(chunk.inserted.size()) + utf16le_bytes(chunk.inserted);
  return covered + crc_bytes(covered);
}

std::string guid_bytes(unsigned char fill) { return std::string(16, static_cast<char>(fill)); }

std::string window_state_bytes(const WindowStateFixture& fixture) {
  std::string body(1, static_cast<char>(fixture.flags));
  body += varint_bytes(fixture.guids.size());
  for (const std::string& guid : fixture.guids) body += guid;
  body += fixture.body_extra;
  // The length counts bytes and includes body_extra: one 16-byte GUID and nothing extra give 1 + 1
  // + 16 = 18.
  const std::string covered = varint_bytes(fixture.sequence) + varint_bytes(body.size()) + body;
  return "NP" + covered + crc_bytes(covered) + fixture.trailing;
}

}  // namespace quorvane::testing
