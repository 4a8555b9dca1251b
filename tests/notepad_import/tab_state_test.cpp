/*
 * Feeds whole tab-state files, built by the fixture writer, to parse_tab_state and checks the
 * record or the error message. A file holds a header with path, text and checksum, followed by any
 * number of edit chunks with checksums of their own. The parser applies the chunks to the header's
 * text in UTF-16 and converts to UTF-8 only at the end. A failure anywhere refuses the whole file,
 * so there is no partly recovered record.
 */
#include "notepad_import/tab_state.hpp"

#include <gtest/gtest.h>

#include "support/notepad_state_writer.hpp"

namespace quorvane {
namespace {

using testing::edit_chunk_bytes;
using testing::EditChunkFixture;
using testing::saved_tab;
using testing::tab_state_bytes;
using testing::TabStateFixture;
using testing::utf16le_bytes;
using testing::varint_bytes;

// A tab without a file. The recovery flag defaults to 0, so a test that sees modified set knows it
// came from something else, such as an edit chunk.
TabStateFixture unsaved(std::u16string text, std::uint8_t recovery = 0) {
  TabStateFixture fixture;
  fixture.text = std::move(text);
  fixture.recovery = recovery;
  return fixture;
}

TEST(NotepadTabState, ReadsASavedTabWithItsPath) {
  TabStateFixture fixture = saved_tab(u"D:\\notes\\\xD83D\xDE00.md", u"caf\x00E9\r\nline");
  // A value above 127 needs more than one byte, so the fields after it no longer sit at fixed
  // offsets.
  fixture.sequence = 300;
  auto record = parse_tab_state(tab_state_bytes(fixture));
  ASSERT_TRUE(record) << record.error();
  // The CRLF survives: the parser converts the encoding but leaves line breaks as Notepad stored
  // them.
  EXPECT_EQ(*record, (TabStateRecord{300, "D:\\notes\\\xF0\x9F\x98\x80.md", "caf\xC3\xA9\r\nline", false}));
}

TEST(NotepadTabState, UnsavedTabIgnoresItsPathLength) {
  TabStateFixture fixture = unsaved(u"plain");
  // A length without a path behind it. If the reader skipped 12 units here, it would run into the
  // text and lose its place.
  fixture.path_length = 12;
  auto record = parse_tab_state(tab_state_bytes(fixture));
  ASSERT_TRUE(record) << record.error();
  EXPECT_FALSE(record->path);
  EXPECT_EQ(record->text, "plain");
}

TEST(NotepadTabState, HeaderOnlyFileKeepsTheRecoveryFlagAsModified) {
  for (std::uint8_t recovery : {0, 1}) {
    auto record = parse_tab_state(tab_state_bytes(unsaved(u"stored", recovery)));
    ASSERT_TRUE(record) << record.error();
    EXPECT_EQ(record->text, "stored");
    // Without edit chunks the flag alone decides.
    EXPECT_EQ(record->modified, recovery == 1);
  }
}

TEST(NotepadTabState, VersionThreeCarriesOneMoreByte) {
  // The text is read correctly only if the reader takes the extra byte for version 3 and not for
  // the others.
  for (std::uint64_t version : {0, 1, 2, 3}) {
    TabStateFixture fixture = unsaved(u"versioned");
    fixture.version = version;
    auto record = parse_tab_state(tab_state_bytes(fixture));
    ASSERT_TRUE(record) << "version " << version << ": " << record.error();
    EXPECT_EQ(record->text, "versioned");
  }
}

TEST(NotepadTabState, SequenceIsOutsideTheHeaderChecksumAndEveryHeaderByteIsInside) {
  const std::string bytes = tab_state_bytes(unsaved(u"ab"));
  std::string resequenced = bytes;
  // Offset 2 follows the magic and holds the whole one-byte sequence, so it can change without
  // touching another field.
  resequenced[2] = '\x09';
  auto record = parse_tab_state(resequenced);
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(record->sequence, 9u);

  // From the saved flag (offset 3) up to the checksum (the last four bytes).
  for (std::size_t offset = 3; offset < bytes.size() - 4; ++offset) {
    std::string corrupted = bytes;
    corrupted[offset] ^= 0x01;
    // Only failure is expected, not a message: a flip in a flag or a length may be refused before
    // the checksum is reached.
    EXPECT_FALSE(parse_tab_state(corrupted)) << "byte " << offset;
  }
  // Bytes of the text itself change only the checksum's verdict.
  std::string text_changed = bytes;
  text_changed[bytes.size() - 9] ^= 0x01;
  EXPECT_EQ(parse_tab_state(text_changed).error(), "State checksum did not match");
}

TEST(NotepadTabState, AppliesEditChunksInOrder) {
  struct Case {
    const char* name;
    std::u16string text;
    std::vector<EditChunkFixture> chunks;
    std::string expected;
  };
  // Each chunk is position, count removed, text inserted, with the position counted in the text
  // left by the chunks before it. Replacing 4 units at 1 in "abcdef" drops "bcde" and gives
  // "aXYf". Typing makes "h", "hi", "hi!", and removing 1 at 0 leaves "i!". The split emoji shows
  // that halves may arrive in separate chunks.
  const Case cases[] = {
      {"append at the end", u"abc", {{3, 0, u"def"}}, "abcdef"},
      {"no-op chunk", u"abc", {{1, 0, u""}}, "abc"},
      {"replace in the middle", u"abcdef", {{1, 4, u"XY"}}, "aXYf"},
      {"typing then deleting", u"", {{0, 0, u"h"}, {1, 0, u"i"}, {2, 0, u"!"}, {0, 1, u""}}, "i!"},
      {"surrogate pair completed later", u"x", {{1, 0, u"\xD83D"}, {2, 0, u"\xDE00"}}, "x\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    std::string bytes = tab_state_bytes(unsaved(c.text));
    for (const EditChunkFixture& chunk : c.chunks) bytes += edit_chunk_bytes(chunk);
    auto record = parse_tab_state(bytes);
    ASSERT_TRUE(record) << c.name << ": " << record.error();
    EXPECT_EQ(record->text, c.expected) << c.name;
    // A chunk marks the tab as modified even when it changes nothing and the recovery flag is 0.
    EXPECT_TRUE(record->modified) << c.name;
  }
}

TEST(NotepadTabState, RefusesBrokenFilesWithTheirMessages) {
  // The intact base for several cases below, so each differs from a readable file in one respect.
  const std::string valid = tab_state_bytes(unsaved(u"abc"));
  auto with_header = [](TabStateFixture fixture) { return tab_state_bytes(fixture); };
  auto with_chunks = [&](std::vector<EditChunkFixture> chunks) {
    std::string bytes = valid;
    for (const EditChunkFixture& chunk : chunks) bytes += edit_chunk_bytes(chunk);
    return bytes;
  };
  TabStateFixture bad_saved_flag = unsaved(u"abc");
  bad_saved_flag.saved_flag = 2;
  TabStateFixture bad_recovery = unsaved(u"abc", 2);
  TabStateFixture version_four = unsaved(u"abc");
  version_four.version = 4;
  TabStateFixture huge_path = saved_tab(u"", u"");
  // Claims a path one unit over the limit without supplying it; the limit has to be checked before
  // the bytes.
  huge_path.path_length = 16'000'001;
  // The range 9, 9 would also be refused for a text of three units, so the expected message shows
  // that the checksum is verified first.
  std::string bad_chunk_crc = edit_chunk_bytes({9, 9, u""});
  bad_chunk_crc.back() ^= 0x01;
  // The largest varints: their sum must not wrap round into the text.
  const std::uint64_t largest = 0x7FFF'FFFF'FFFF'FFFF;
  std::string huge_edit = varint_bytes(largest) + varint_bytes(largest) + varint_bytes(0);
  huge_edit = valid + huge_edit + testing::crc_bytes(huge_edit);
  // Written by hand up to the text length, where the file ends. The explicit 10 is needed because
  // the literal contains zero bytes.
  std::string huge_text =
      "NP" + varint_bytes(1) + std::string("\x00\x00\x00\x00\x01\x02\x03\x02\x01\x01", 10) + varint_bytes(16'000'001);
  std::string bad_header_crc = valid;
  bad_header_crc.back() ^= 0x01;
  const std::string cut_chunk = edit_chunk_bytes({3, 0, u"def"});

  struct Case {
    const char* name;
    std::string bytes;
    std::string message;
  };
  // The two size cases sit on the boundary: 32,000,001 bytes are refused outright, while
  // 32,000,000 are read and fail only at the checksum. The edit beyond the text ends at 2 + 2 = 4
  // in a text of 3. In the cut-off case the first chunk is complete, yet its result is not
  // returned. A high surrogate is an error only if no chunk completes it.
  const Case cases[] = {
      {"empty", "", "Unsupported Notepad state"},
      {"one byte", "N", "Unsupported Notepad state"},
      {"wrong magic", "PN" + valid.substr(2), "Unsupported Notepad state"},
      {"magic only", "NP", "Incomplete state"},
      {"oversized", "NP" + std::string(31'999'999, '\0'), "Unsupported Notepad state"},
      {"largest size is read", "NP" + std::string(31'999'998, '\0'), "State checksum did not match"},
      {"ten-byte sequence", "NP" + std::string(8, '\xFF') + "\x80\x01", "Invalid state integer"},
      {"saved flag 2", with_header(bad_saved_flag), "Invalid saved-state flag"},
      {"path length over the limit", with_header(huge_path), "State text exceeds import limit"},
      {"lone surrogate in the path", with_header(saved_tab(u"a\xDC00", u"")), "Invalid path encoding"},
      {"version 4", with_header(version_four), "Notepad state version 4 is not supported yet"},
      {"text length over the limit", huge_text, "State text exceeds import limit"},
      {"recovery flag 2", with_header(bad_recovery), "Invalid recovery flag"},
      {"header cut before its checksum", valid.substr(0, valid.size() - 2), "Incomplete state"},
      {"header checksum", bad_header_crc, "State checksum did not match"},
      {"chunk checksum before its range", valid + bad_chunk_crc, "State checksum did not match"},
      {"edit of the largest position and count", huge_edit, "Invalid recovery edit range"},
      {"edit beyond the text", with_chunks({{2, 2, u""}}), "Invalid recovery edit range"},
      {"last chunk cut off", with_chunks({{0, 1, u""}}) + cut_chunk.substr(0, cut_chunk.size() - 1),
       "Incomplete state"},
      {"ends with a lone high surrogate", with_chunks({{3, 0, u"\xD83D"}}), "Invalid recovered Unicode"},
      {"lone low surrogate in the text", with_header(unsaved(u"\xDE00")), "Invalid recovered Unicode"},
  };
  for (const Case& c : cases) {
    auto record = parse_tab_state(c.bytes);
    // Must stop the test on failure, since calling error() on a result that holds a record is
    // undefined.
    ASSERT_FALSE(record) << c.name;
    EXPECT_EQ(record.error(), c.message) << c.name;
  }
}

}  // namespace
}  // namespace quorvane
