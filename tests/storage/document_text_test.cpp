/*
 * Tests the conversion between document bytes and text in memory, without touching the disk.
 * Random inputs go through decode_document_bytes and, in growing prefixes, through
 * DocumentDecoder; both results must agree with each other and with simple reference functions
 * written here. Encoding is checked by decoding its output again and by a table of exact bytes.
 * The random engines have fixed seeds, so a run draws the same engine values as the one before it.
 */
#include "storage/document_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <expected>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace quorvane {
namespace {

using namespace std::string_literals;

// Deliberately naive references: one scalar at a time, then string replaces.
bool reference_valid_utf8(std::string_view s) {
  // `i` stands at the start of a sequence on each pass; a sequence is accepted whole or the text
  // is refused.
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The top bits of the first byte give the length: 110 means two bytes, 1110 three and 11110
    // four. A continuation byte such as 0x80 fits none of them, gets 0 and is refused.
    const int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > s.size()) return false;
    char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < length; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    // Indexed by length, this is the smallest value that needs that many bytes, which catches
    // overlong forms. C0 AF has length 2 and decodes to 0x2F, below 0x80, so it is refused. F4 90
    // 80 80 decodes to 0x110000 and fails the upper limit.
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
    i += length;
  }
  return true;
}

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// replaced again.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// CRLF must go first. If single CRs were replaced before it, "\r\n" would become two breaks.
std::string reference_normalize(const std::string& s) { return replace_all(replace_all(s, "\r\n", "\n"), "\r", "\n"); }

// Expects the original text: after normalising, the answer would be "LF" for any input.
std::string reference_style(const std::string& s) {
  return s.find("\r\n") != std::string::npos ? "CRLF" : s.find('\r') != std::string::npos ? "CR" : "LF";
}

// Doesn't refuse surrogates, so callers must sort them out first. U+20AC takes the three-byte
// branch: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
std::string utf8_of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Random texts built from pieces that sit on every boundary of the word-wise
// scans: long ASCII runs, breaks, multi-byte and ill-formed sequences.
std::string random_utf8(std::mt19937& rng, bool allow_invalid) {
  static const std::vector<std::string> valid = {"a", "bcdefgh", "0123456789abcdef", "\r", "\n", "\r\n",
                                                  "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF",
                                                  "\0"s};
  static const std::vector<std::string> invalid = {"\x80", "\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                                                    "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xE2\x82"};
  std::string out;
  const int pieces = std::uniform_int_distribution<int>(0, 14)(rng);
  for (int i = 0; i < pieces; ++i) {
    // A piece is ill-formed with a chance of 1 in 31. With at most 14 pieces, many texts stay
    // valid and both outcomes are tested often.
    if (allow_invalid && std::uniform_int_distribution<int>(0, 30)(rng) == 0)
      out += invalid[std::uniform_int_distribution<std::size_t>(0, invalid.size() - 1)(rng)];
    else
      out += valid[std::uniform_int_distribution<std::size_t>(0, valid.size() - 1)(rng)];
  }
  return out;
}

// Feeds the bytes in random growing prefixes, as a file being read would.
std::expected<DecodedText, std::string> decode_in_pieces(std::string_view bytes, std::mt19937& rng) {
  // The decoder is told the full size up front, although the bytes arrive bit by bit.
  DocumentDecoder decoder(bytes.size());
  std::size_t fed = 0;
  while (fed < bytes.size()) {
    // A step may be 0, so the decoder can be shown the same prefix twice. Small steps also end
    // inside multi-byte sequences, surrogate pairs and CRLFs, which must not count as errors or as
    // two breaks.
    fed = std::min(bytes.size(), fed + std::uniform_int_distribution<std::size_t>(0, 9)(rng));
    // advance gets the whole prefix read so far, not just the new bytes. `false` says that more
    // may follow, so an unfinished sequence at the end is no error yet.
    if (!decoder.advance(bytes.substr(0, fed), false)) break;
  }
  // Also runs after the loop stopped on an error, and must then fail again, with the same message
  // as decoding in one go. Empty input skips the loop and is handled here alone.
  if (!decoder.advance(bytes, true)) return std::unexpected(decoder.error());
  return decoder.take();
}

// Returns void because ASSERT_EQ needs it. The ASSERT also keeps the lines below from reading a
// value on one side where the other has an error.
void expect_same(const std::expected<DecodedText, std::string>& a, const std::expected<DecodedText, std::string>& b,
                 const std::string& bytes) {
  ASSERT_EQ(a.has_value(), b.has_value()) << testing::PrintToString(bytes);
  if (!a) {
    EXPECT_EQ(a.error(), b.error()) << testing::PrintToString(bytes);
    return;
  }
  EXPECT_EQ(a->text, b->text) << testing::PrintToString(bytes);
  EXPECT_EQ(a->encoding, b->encoding) << testing::PrintToString(bytes);
  EXPECT_EQ(a->line_ending, b->line_ending) << testing::PrintToString(bytes);
}

TEST(DocumentText, Utf8DecodingMatchesTheNaiveReference) {
  std::mt19937 rng(7);
  for (int round = 0; round < 5000; ++round) {
    const std::string bytes = (round % 3 == 0 ? "\xEF\xBB\xBF"s : ""s) + random_utf8(rng, true);
    // Only the first mark is taken off; a random text may start with one too.
    const bool bom = bytes.starts_with("\xEF\xBB\xBF");
    const std::string body = bytes.substr(bom ? 3 : 0);
    auto decoded = decode_document_bytes(bytes);
    expect_same(decode_in_pieces(bytes, rng), decoded, bytes);
    // Validity is judged on the finished bytes, since ill-formed pieces can join into something
    // valid: "\xC3" followed by "\x80" is U+00C0.
    if (!reference_valid_utf8(body)) {
      ASSERT_FALSE(decoded) << testing::PrintToString(bytes);
      EXPECT_EQ(decoded.error(), not_utf8_message);
      continue;
    }
    ASSERT_TRUE(decoded) << testing::PrintToString(bytes);
    EXPECT_EQ(decoded->text, reference_normalize(body)) << testing::PrintToString(bytes);
    EXPECT_EQ(decoded->line_ending, reference_style(body)) << testing::PrintToString(bytes);
    EXPECT_EQ(decoded->encoding, bom ? "UTF-8 BOM" : "UTF-8");
  }
}

TEST(DocumentText, Utf16DecodingMatchesTheNaiveReference) {
  // 0x0D00 contains the byte 0D without being a CR, which catches a scan over single bytes. D800
  // followed by DC00 forms a valid pair, U+10000, so validity depends on the neighbours and not on
  // the piece.
  static const std::vector<std::vector<char16_t>> pieces = {
      {u'A'}, {u'B', u'C', u'D', u'E', u'F', u'G', u'H'}, {u'\r'}, {u'\n'}, {0x00E9}, {0x20AC}, {0x0D00},
      {0xFEFF}, {0xD83D, 0xDE00}, {0xD800}, {0xDC00}};
  std::mt19937 rng(11);
  for (int round = 0; round < 3000; ++round) {
    const bool little = round % 2 == 0;
    std::vector<char16_t> units;
    const int count = std::uniform_int_distribution<int>(0, 10)(rng);
    for (int i = 0; i < count; ++i) {
      const auto& piece = pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(rng)];
      units.insert(units.end(), piece.begin(), piece.end());
    }
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t u : units) {
      const char low = static_cast<char>(u & 0xFF), high = static_cast<char>(u >> 8);
      bytes += little ? low : high;
      bytes += little ? high : low;
    }
    // The mark is cut off before the call. This step just joins bytes into units, so lone
    // surrogates must come through unchanged.
    EXPECT_EQ(decode_utf16_units(std::string_view(bytes).substr(2), little), units);

    // No value means that the units are ill-formed; the loop then stops.
    std::optional<std::string> text = ""s;
    for (std::size_t i = 0; i < units.size() && text; ++i) {
      const char16_t u = units[i];
      // A high surrogate counts only with a low one right after it. For D83D DE00 the sum is
      // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        *text += utf8_of(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
        // Skips the low half, which would otherwise be taken for a lone surrogate on the next
        // pass.
        ++i;
      } else if (u >= 0xD800 && u <= 0xDFFF) {
        text.reset();
      } else {
        *text += utf8_of(u);
      }
    }
    auto decoded = decode_document_bytes(bytes);
    expect_same(decode_in_pieces(bytes, rng), decoded, bytes);
    if (!text) {
      ASSERT_FALSE(decoded);
      EXPECT_EQ(decoded.error(), utf16_invalid_message);
      continue;
    }
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->text, reference_normalize(*text));
    EXPECT_EQ(decoded->line_ending, reference_style(*text));
    EXPECT_EQ(decoded->encoding, little ? "UTF-16 LE" : "UTF-16 BE");
  }
}

TEST(DocumentText, EncodingRoundTripsThroughDecoding) {
  std::mt19937 rng(13);
  for (int round = 0; round < 2000; ++round) {
    // Ill-formed pieces are left out because the decoding below must succeed for all encodings.
    const std::string text = random_utf8(rng, false);
    for (std::string_view encoding : {encoding_utf8, encoding_utf8_bom, encoding_utf16_le, encoding_utf16_be}) {
      for (std::string_view ending : {line_ending_lf, line_ending_crlf, line_ending_cr}) {
        auto decoded = decode_document_bytes(encode_document_text(text, encoding, ending));
        ASSERT_TRUE(decoded) << decoded.error();
        // A text that starts with U+FEFF reads back as marked when written
        // without a mark: that is the file the bytes make.
        if (encoding != encoding_utf8 || !text.starts_with("\xEF\xBB\xBF")) {
          EXPECT_EQ(decoded->text, reference_normalize(text));
          EXPECT_EQ(decoded->encoding, encoding);
        }
        // A text without breaks carries no trace of the ending it was written with, so it reads
        // back as LF.
        const bool has_break = text.find_first_of("\r\n") != std::string::npos;
        EXPECT_EQ(decoded->line_ending, has_break ? ending : line_ending_lf);
      }
    }
  }
}

TEST(DocumentText, EncodedBytes) {
  const std::string grin_b = "\xF0\x9F\x98\x80\nb";
  // In "a\rb\r\r\nc" there are three breaks, a CR, a CR and a CRLF, and each becomes one CRLF. An
  // empty text still gets its mark, while plain UTF-8 gives no bytes at all.
  struct Case {
    std::string text;
    std::string encoding;
    std::string line_ending;
    std::string bytes;
  } cases[] = {
      {grin_b, "UTF-8", "LF", "\xF0\x9F\x98\x80\nb"},
      {grin_b, "UTF-8", "CRLF", "\xF0\x9F\x98\x80\r\nb"},
      {grin_b, "UTF-8 BOM", "CR", "\xEF\xBB\xBF\xF0\x9F\x98\x80\rb"},
      {grin_b, "UTF-16 LE", "CRLF", "\xFF\xFE\x3D\xD8\x00\xDE\x0D\x00\x0A\x00\x62\x00"s},
      {grin_b, "UTF-16 BE", "LF", "\xFE\xFF\xD8\x3D\xDE\x00\x00\x0A\x00\x62"s},
      {grin_b, "UTF-16 BE", "CR", "\xFE\xFF\xD8\x3D\xDE\x00\x00\x0D\x00\x62"s},
      // Names are compared exactly; anything else means UTF-8 and LF.
      {grin_b, "utf-8 bom", "crlf", grin_b},
      {grin_b, "Latin-1", "", grin_b},
      // Breaks already in the text are normalised first, never doubled.
      {"a\r\nb", "UTF-8", "CRLF", "a\r\nb"},
      {"a\rb\r\r\nc", "UTF-8", "CRLF", "a\r\nb\r\n\r\nc"},
      {"a\r\nb\rc", "UTF-8", "LF", "a\nb\nc"},
      {"", "UTF-8 BOM", "LF", "\xEF\xBB\xBF"},
      {"", "UTF-16 BE", "LF", "\xFE\xFF"},
      {"", "UTF-8", "CRLF", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(encode_document_text(c.text, c.encoding, c.line_ending), c.bytes) << c.encoding << "/" << c.line_ending;
}

TEST(DocumentText, NormalizeLineEndings) {
  EXPECT_EQ(normalize_line_endings("a\r\r\nb\rc\r\n\nd\r"), "a\n\nb\nc\n\nd\n");
  // Here the breaks come after runs of ten or more bytes, so a scan that handles several bytes at
  // once has to find them past its first step.
  EXPECT_EQ(normalize_line_endings("0123456789\r\n0123456789\xC3\xA9\r"), "0123456789\n0123456789\xC3\xA9\n");
}

}  // namespace
}  // namespace quorvane
