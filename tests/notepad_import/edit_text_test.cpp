#include "notepad_import/edit_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "notepad_import/tab_state.hpp"
#include "support/notepad_state_writer.hpp"

namespace quorvane {
namespace {

using testing::edit_chunk_bytes;
using testing::EditChunkFixture;
using testing::tab_state_bytes;
using testing::TabStateFixture;

// Random scripts against the plain in-place replacement, over units that include
// both halves of a surrogate pair, so edits split and join pairs freely.
TEST(EditText, RandomEditScriptsGiveWhatReplacingInPlaceGives) {
  const char16_t alphabet[] = {u'a', u'b', u'\n', 0xD83D, 0xDE00, 0x00E9};
  std::mt19937_64 random(20261216);
  auto units = [&](std::size_t count) {
    std::u16string out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(alphabet[random() % std::size(alphabet)]);
    return out;
  };
  for (int script = 0; script < 300; ++script) {
    std::u16string expected = units(random() % 40);
    EditText text(expected);
    const int edits = static_cast<int>(random() % 120);
    for (int edit = 0; edit < edits; ++edit) {
      const std::uint64_t position = random() % (expected.size() + 1);
      const std::uint64_t deleted = random() % (expected.size() - position + 1);
      const std::u16string inserted = units(random() % 6);
      expected.replace(position, deleted, inserted);
      text.replace(position, deleted, inserted);
      ASSERT_EQ(text.size(), expected.size()) << "script " << script << " edit " << edit;
    }
    ASSERT_EQ(text.text(), expected) << "script " << script;
  }
}

// Long enough that the pieces and the replaced units are let go many times
// over: small edits all over a short text, now and then a large churn.
TEST(EditText, TextStaysRightThroughHundredsOfThousandsOfEdits) {
  std::mt19937_64 random(20261217);
  std::u16string expected(3'000, u'a');
  EditText text(expected);
  for (int edit = 0; edit < 400'000; ++edit) {
    const bool churn = edit % 50'000 == 49'999;
    const std::uint64_t position = random() % (expected.size() + 1);
    const std::uint64_t most = expected.size() - position;
    const std::uint64_t deleted = churn ? most : std::min<std::uint64_t>(random() % 3, most);
    std::u16string inserted(churn ? 100'000 + random() % 3'000 : random() % 3, u'b');
    if (!inserted.empty()) inserted[0] = static_cast<char16_t>(u'c' + edit % 20);
    expected.replace(position, deleted, inserted);
    text.replace(position, deleted, inserted);
    if (churn) {
      // Takes most of the inserted run back out again.
      text.replace(0, expected.size() - 3'000, u"");
      expected.erase(0, expected.size() - 3'000);
      ASSERT_EQ(text.text(), expected) << "edit " << edit;
    }
  }
  ASSERT_EQ(text.size(), expected.size());
  EXPECT_EQ(text.text(), expected);
}

TEST(EditText, ChunksThatSplitAPairAndMendItReadBackWhole) {
  TabStateFixture fixture;
  fixture.text = u"a\xD83D\xDE00z";
  fixture.recovery = 1;
  struct Case {
    const char* what;
    std::vector<EditChunkFixture> chunks;
    std::expected<std::string, std::string> text;
  };
  const Case cases[] = {
      // Typing between the halves, then deleting it again.
      {"split then mended", {{2, 0, u"xy"}, {2, 2, u""}}, "a\xF0\x9F\x98\x80z"},
      {"low half replaced by another low half", {{2, 1, u"\xDE01"}}, "a\xF0\x9F\x98\x81z"},
      {"left split", {{2, 0, u"x"}}, std::unexpected("Invalid recovered Unicode")},
      {"high half deleted", {{1, 1, u""}}, std::unexpected("Invalid recovered Unicode")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = tab_state_bytes(fixture);
    for (const EditChunkFixture& chunk : c.chunks) bytes += edit_chunk_bytes(chunk);
    auto record = parse_tab_state(bytes);
    if (c.text) {
      ASSERT_TRUE(record) << record.error();
      EXPECT_EQ(record->text, *c.text);
    } else {
      ASSERT_FALSE(record);
      EXPECT_EQ(record.error(), c.text.error());
    }
  }
}

}  // namespace
}  // namespace quorvane
