#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Builds Notepad state files byte by byte for the parser tests.
namespace quorvane::testing {

std::string varint_bytes(std::uint64_t value);
std::string utf16le_bytes(std::u16string_view units);
// The CRC-32 of `covered`, big-endian, as the files store it.
std::string crc_bytes(std::string_view covered);

struct TabStateFixture {
  std::uint64_t sequence = 1;
  std::uint8_t saved_flag = 0;
  std::uint64_t path_length = 0;  // written as is; the path's units follow only when saved
  std::u16string path;
  std::uint64_t version = 2;
  std::u16string text;
  std::uint8_t recovery = 0;
};

// Magic, sequence, header and header checksum; no edit chunk.
std::string tab_state_bytes(const TabStateFixture& fixture);
// A saved tab: flag 1 and the path's own length.
TabStateFixture saved_tab(std::u16string path, std::u16string text);

struct EditChunkFixture {
  std::uint64_t position = 0;
  std::uint64_t deleted = 0;
  std::u16string inserted;
};

std::string edit_chunk_bytes(const EditChunkFixture& chunk);

// A GUID of 16 bytes whose every byte is `fill`.
std::string guid_bytes(unsigned char fill);

struct WindowStateFixture {
  std::uint64_t sequence = 1;
  std::uint8_t flags = 0;
  std::vector<std::string> guids;  // 16 bytes each
  std::string body_extra;          // inside the body, after the GUIDs
  std::string trailing;            // after the checksum
};

std::string window_state_bytes(const WindowStateFixture& fixture);

}  // namespace quorvane::testing
