/*
 * Checks the lowest layer of the state reader: the checksum and the cursor functions that take
 * integers, raw bytes and text from a buffer. The functions share the cursor's position, which
 * moves past what was read. Errors come back as messages that separate a bad value from data that
 * ends too early.
 */
#include "notepad_import/state_cursor.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "notepad_import/crc32.hpp"

namespace quorvane {
namespace {

TEST(NotepadCrc32, MatchesTheStandardCheckValues) {
  EXPECT_EQ(crc32(""), 0u);
  EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

TEST(NotepadStateCursor, ReadsNineByteVarintsAndRefusesATenthByte) {
  struct Case {
    std::string bytes;
    std::uint64_t value;
  };
  // Seven bits per byte, lowest group first: AC 02 is 44 + 2 * 128 = 300. Nine bytes carry 63
  // bits, hence the largest signed value.
  const Case reads[] = {
      {std::string(1, '\0'), 0},
      {"\x7F", 127},
      {"\xAC\x02", 300},
      {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", std::numeric_limits<std::int64_t>::max()},
  };
  for (const Case& c : reads) {
    StateCursor cursor{c.bytes, 0};
    auto value = read_state_varint(cursor);
    ASSERT_TRUE(value) << value.error();
    EXPECT_EQ(*value, c.value);
    EXPECT_EQ(cursor.position, c.bytes.size());
  }

  // The ninth byte still has its continuation bit set, which is refused at once; it is not
  // reported as missing data.
  StateCursor too_long{"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x80\x00", 0};
  EXPECT_EQ(read_state_varint(too_long).error(), "Invalid state integer");
  StateCursor cut_off{"\xFF\xFF", 0};
  EXPECT_EQ(read_state_varint(cut_off).error(), "Incomplete state");
}

TEST(NotepadStateCursor, TakeRefusesOverflowAndReadsPastTheEnd) {
  StateCursor cursor{"NPabc"};
  // Added to the start position 2, this length wraps round to 0, so a plain comparison with the
  // buffer size would accept it.
  EXPECT_EQ(take_state_bytes(cursor, std::numeric_limits<std::uint64_t>::max() - 1).error(), "Invalid state length");
  EXPECT_EQ(take_state_bytes(cursor, 4).error(), "Incomplete state");
  // Refused reads leave the position alone. A cursor made without a position starts at 2, just
  // past "NP".
  EXPECT_EQ(cursor.position, 2u);
  EXPECT_EQ(*take_state_bytes(cursor, 3), "abc");
  EXPECT_EQ(take_state_bytes(cursor, 1).error(), "Incomplete state");
}

TEST(NotepadStateCursor, TextIsLittleEndianAndCapped) {
  StateCursor cursor{std::string_view("\x41\x00\x3D\xD8", 4), 0};
  // The count is in 16-bit units. A lone surrogate passes here, because an edit applied later may
  // complete it.
  EXPECT_EQ(*read_state_text(cursor, 2), std::u16string(u"A\xD83D"));
  StateCursor huge{"NP"};
  // No text follows, yet the limit is reported: the count is checked before the bytes are sought.
  EXPECT_EQ(read_state_text(huge, 16'000'001).error(), "State text exceeds import limit");
}

TEST(NotepadStateCursor, ChecksumIsBigEndianOverTheGivenRange) {
  const std::string bytes = std::string("xx123456789") + "\xCB\xF4\x39\x26";
  // Position 11 is the end of the range and the start of the checksum; the range begins at 2,
  // after "xx".
  StateCursor cursor{bytes, 11};
  EXPECT_TRUE(verify_state_crc(cursor, 2));
  EXPECT_EQ(cursor.position, bytes.size());

  const std::string swapped = std::string("xx123456789") + "\x26\x39\xF4\xCB";
  StateCursor little{swapped, 11};
  EXPECT_EQ(verify_state_crc(little, 2).error(), "State checksum did not match");
}

}  // namespace
}  // namespace quorvane
