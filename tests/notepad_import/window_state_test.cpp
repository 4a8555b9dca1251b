/*
 * Builds Notepad window-state files byte by byte and checks what parse_window_state makes of them:
 * a sequence number with the tab keys in file order, or an exact error message. The state writer
 * gives well-formed files, and the tests then damage chosen bytes or build a body by hand through
 * with_body. The layout they rely on is a two-byte magic, a sequence, a body length, the body and
 * a four-byte checksum stored high byte first.
 */
#include "notepad_import/window_state.hpp"

#include <gtest/gtest.h>

#include "support/notepad_state_writer.hpp"

namespace quorvane {
namespace {

using testing::guid_bytes;
using testing::varint_bytes;
using testing::window_state_bytes;
using testing::WindowStateFixture;

// The length is passed because the first byte is NUL, where a plain C string would end.
const std::string_view sample_guid("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF", 16);

TEST(NotepadWindowState, GuidBytesBecomeTheWindowsKeyText) {
  // The first three groups are stored little-endian and come out reversed (00 11 22 33 gives
  // 33221100), while the last eight bytes keep their order.
  EXPECT_EQ(tab_key_from_guid(sample_guid), "33221100-5544-7766-8899-aabbccddeeff");
}

TEST(NotepadWindowState, ReadsTabsInOrderAndIgnoresExtraBytes) {
  WindowStateFixture fixture;
  fixture.sequence = 1234;
  fixture.guids = {std::string(sample_guid), guid_bytes(0xAB)};
  fixture.body_extra = "\x01\x02\x03";
  fixture.trailing = "anything after the checksum";
  auto record = parse_window_state(window_state_bytes(fixture));
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(*record, (WindowStateRecord{
                         1234, {"33221100-5544-7766-8899-aabbccddeeff", "abababab-abab-abab-abab-abababababab"}}));

  // The extra body bytes are covered by the checksum.
  std::string corrupted = window_state_bytes(fixture);
  // Five bytes before the trailing text is the last body byte, just ahead of the four checksum
  // bytes, so 0x03 turns into 0x02.
  corrupted[corrupted.size() - fixture.trailing.size() - 5] ^= 0x01;
  EXPECT_EQ(parse_window_state(corrupted).error(), "Window-state checksum did not match");

  fixture.guids.clear();
  EXPECT_EQ(parse_window_state(window_state_bytes(fixture))->keys.size(), 0u);
}

// A file with the given body, whose checksum is right unless `crc` is given.
std::string with_body(const std::string& body, std::optional<std::string> crc = std::nullopt) {
  // The checksum covers the sequence, the body length and the body, but not the magic.
  const std::string covered = varint_bytes(1) + varint_bytes(body.size()) + body;
  return "NP" + covered + crc.value_or(testing::crc_bytes(covered));
}

TEST(NotepadWindowState, RefusesBrokenFilesWithTheirMessages) {
  WindowStateFixture flagged;
  flagged.flags = 1;
  WindowStateFixture two_tabs;
  two_tabs.guids = {guid_bytes(1), guid_bytes(2)};
  std::string little_endian = window_state_bytes(two_tabs);
  std::string stored_crc = little_endian.substr(little_endian.size() - 4);
  little_endian.replace(little_endian.size() - 4, 4, std::string(stored_crc.rbegin(), stored_crc.rend()));
  const std::string covered_past_file = varint_bytes(1) + varint_bytes(100) + std::string(10, '\0');

  struct Case {
    const char* name;
    std::string bytes;
    std::string message;
  };
  // A case about the body needs a correct checksum, or the mismatch would hide the later message.
  // The oversized file is 2 + 3,999,999 = 4,000,001 bytes. In the last case two tabs need 32
  // bytes, and 16 + 5 are there.
  const Case cases[] = {
      {"one byte", "N", "Unsupported Notepad window state"},
      {"wrong magic", "XX" + window_state_bytes({}).substr(2), "Unsupported Notepad window state"},
      {"oversized", "NP" + std::string(3'999'999, '\0'), "Unsupported Notepad window state"},
      {"magic only", "NP", "Incomplete state"},
      {"ten-byte sequence", "NP" + std::string(9, '\xFF') + "\x01", "Invalid state integer"},
      {"body past the end", "NP" + covered_past_file, "Window-state checksum did not match"},
      {"checksum cut off", window_state_bytes({}).substr(0, 8), "Window-state checksum did not match"},
      {"checksum stored little-endian", little_endian, "Window-state checksum did not match"},
      {"flags 1", window_state_bytes(flagged), "Unsupported window-state flags"},
      {"10,001 tabs", with_body(std::string(1, '\0') + varint_bytes(10'001) + std::string(64, '\0')),
       "Invalid window tab count"},
      {"guids past the body", with_body(std::string(1, '\0') + varint_bytes(2) + guid_bytes(1) + "short"),
       "Invalid window tab count"},
  };
  for (const Case& c : cases) {
    auto record = parse_window_state(c.bytes);
    ASSERT_FALSE(record) << c.name;
    EXPECT_EQ(record.error(), c.message) << c.name;
  }
}

}  // namespace
}  // namespace quorvane
