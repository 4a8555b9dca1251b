/*
 * Checks conversion between UTF-8 and UTF-16 and how broken input is treated in each direction.
 * Lossy functions put U+FFFD in place of a fault, the strict one returns nothing, and the validity
 * check must agree with both. The decode functions report a value and the length consumed, which
 * lets a caller step through text.
 */
#include "core/unicode_text.hpp"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

TEST(UnicodeText, InvalidBytesBecomeOneReplacementPerMaximalSubpart) {
  struct Case {
    std::string bytes;
    std::string text;
    std::size_t first_length;  // what decode_utf8_at takes at 0
  };
  const Case cases[] = {
      {"plain.md", "plain.md", 1},
      {"caf\xC3\xA9.md", "caf\xC3\xA9.md", 1},
      {"\xC3\xA9", "\xC3\xA9", 2},
      {"caf\xFF.md", "caf" + kFffd + ".md", 1},
      {"\xE2\x82.md", kFffd + ".md", 2},           // a cut-off sequence is one replacement
      {"\xED\xA0\x80", kFffd + kFffd + kFffd, 1},  // an encoded surrogate is not text
      {"\xC0\xAF", kFffd + kFffd, 1},              // nor an overlong form
      {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd, 1},  // nor past U+10FFFF
      {"\xF0\x9F\x98", kFffd, 3},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_text_lossy(c.bytes), c.text) << c.bytes;
    // Text is valid exactly when the lossy conversion leaves it unchanged, so one comparison gives
    // the expected answer for every row.
    EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.text) << c.bytes;
    const Scalar first = decode_utf8_at(c.bytes, 0);
    EXPECT_EQ(first.length, c.first_length) << c.bytes;
    // Faulty rows are left out because their bytes turn into U+FFFD on the way to UTF-16 and
    // cannot come back.
    if (c.bytes == c.text) {
      EXPECT_EQ(utf16_to_utf8_strict(utf8_to_utf16(c.bytes)), c.bytes) << c.bytes;
    }
  }
  EXPECT_EQ(decode_utf8_at("\xF0\x9F\x98\x80", 0).value, U'\U0001F600');
  EXPECT_EQ(decode_utf8_at("\xE2\x82", 0).value, 0xFFFDu);
  // The literal is split because a hex escape takes every hex digit that follows, and b is one.
  EXPECT_EQ(utf8_to_utf16("a\xFF" "b"), u"a\uFFFDb");
}

TEST(UnicodeText, AFaultAnywhereInLongTextIsFound) {
  // Wherever it stands against the eight-byte steps over plain text.
  for (std::size_t at = 0; at < 20; ++at) {
    for (const std::string fault : {"\xFF", "\xC3", "\xED\xA0\x80"}) {
      std::string text(24, 'a');
      EXPECT_TRUE(is_valid_utf8(text));
      text.insert(at, fault);
      EXPECT_FALSE(is_valid_utf8(text)) << at << " " << fault.size();
      // The same positions with a valid two-byte character guard against a check that refuses
      // everything beyond ASCII. At 7 its bytes fall on both sides of the first eight-byte step.
      text = std::string(24, 'a');
      text.insert(at, "\xC3\xA9");
      EXPECT_TRUE(is_valid_utf8(text)) << at;
    }
  }
}

TEST(UnicodeText, UnpairedSurrogatesAreRefusedOrReplaced) {
  const std::pair<std::u16string, std::optional<std::string>> cases[] = {
      {u"ab", "ab"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string{u'a', char16_t(0xD800)}, std::nullopt},
      {std::u16string{char16_t(0xDC00), u'a'}, std::nullopt},
      {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, std::nullopt},  // a pair in the wrong order
  };
  for (const auto& [units, strict] : cases) {
    EXPECT_EQ(utf16_to_utf8_strict(units), strict);
    const std::string lossy = utf16_to_utf8_lossy(units);
    EXPECT_TRUE(is_valid_utf8(lossy));
    if (strict) {
      EXPECT_EQ(lossy, *strict);
    }
  }
  // The halves are in the wrong order, so each is replaced on its own.
  EXPECT_EQ(utf16_to_utf8_lossy(std::u16string{char16_t(0xDE00), char16_t(0xD83D)}), kFffd + kFffd);

  const std::u16string mixed{u'x', char16_t(0xD83D), char16_t(0xDE00), char16_t(0xDC00)};
  EXPECT_EQ(decode_utf16_at(mixed, 1).value, U'\U0001F600');
  EXPECT_EQ(decode_utf16_at(mixed, 1).length, 2u);
  // Differs from decode_utf8_at, which gives U+FFFD for a fault: a lone half comes back as it is,
  // with length 1.
  EXPECT_EQ(decode_utf16_at(mixed, 3).value, 0xDC00u);  // left to the caller to judge
  EXPECT_EQ(decode_utf16_at(mixed, 3).length, 1u);
}

TEST(UnicodeText, FirstScalarsCountCharactersNotBytes) {
  EXPECT_EQ(first_scalars("\xC3\xA9t\xC3\xA9", 2), "\xC3\xA9t");
  EXPECT_EQ(first_scalars("\xF0\x9F\x98\x80!", 1), "\xF0\x9F\x98\x80");
  // Asking for more characters than there are returns the whole text.
  EXPECT_EQ(first_scalars("ab", 5), "ab");
  EXPECT_EQ(first_scalars("\xE2\x82x", 1), "\xE2\x82");  // a cut-off part counts as one, never split
}

}  // namespace
}  // namespace quorvane
