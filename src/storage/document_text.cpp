#include "storage/document_text.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "core/unicode_text.hpp"

namespace quorvane {

namespace {

using Byte = unsigned char;

constexpr std::uint64_t ones = 0x0101010101010101ull;
constexpr std::uint64_t highs = 0x8080808080808080ull;

// Marks (in each byte's top bit) the bytes equal to `value`. The lowest mark
// is always a true match: the borrow of the zero test only runs upwards from
// a real zero byte, so only later bytes can be marked falsely.
std::uint64_t matches(std::uint64_t word, Byte value) {
  std::uint64_t x = word ^ (ones * value);
  return (x - ones) & ~x & highs;
}

// The false marks above lie at later addresses only on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "the word-wise scans assume little-endian words");

// Index of the first marked byte in memory order.
std::size_t first_marked(std::uint64_t marks) { return static_cast<std::size_t>(std::countr_zero(marks)) / 8; }

std::uint64_t load(const Byte* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Decodes UTF-8 from r to w, normalising breaks, until r reaches `limit`; a
// sequence that starts before `limit` may run on to `end`.
bool decode_utf8(const Byte*& r, const Byte* limit, const Byte* end, Byte*& w, bool& crlf, bool& cr) {
  while (r < limit) {
    while (limit - r >= 8) {
      std::uint64_t word = load(r);
      std::uint64_t marks = (word & highs) | matches(word, '\r');
      if (marks == 0) {
        std::memcpy(w, &word, 8);
        r += 8;
        w += 8;
        continue;
      }
      std::size_t plain = first_marked(marks);
      std::memcpy(w, r, plain);
      r += plain;
      w += plain;
      break;
    }
    if (r >= limit) break;
    const Byte b = *r;
    if (b == '\r') {
      if (r + 1 < end && r[1] == '\n') {
        crlf = true;
        r += 2;
      } else {
        cr = true;
        r += 1;
      }
      *w++ = '\n';
    } else if (b < 0x80) {
      *w++ = b;
      ++r;
    } else {
      std::size_t length = utf8_sequence_length(r, end);
      if (length == 0) return false;
      for (std::size_t i = 0; i < length; ++i) w[i] = r[i];
      r += length;
      w += length;
    }
  }
  return true;
}

char16_t unit_at(const Byte* p, bool little_endian) {
  return little_endian ? static_cast<char16_t>(p[0] | (p[1] << 8)) : static_cast<char16_t>((p[0] << 8) | p[1]);
}

// Decodes UTF-16 units from r to UTF-8 at w, normalising breaks, while a
// whole unit starts before `limit`; the unit after it is read when it ends
// before `end`.
bool decode_utf16(const Byte*& r, const Byte* limit, const Byte* end, Byte*& w, bool little_endian, bool& crlf,
                  bool& cr) {
  // Within a word of four units: the bits that must be clear for all four to
  // be ASCII. A CR byte can then only be a unit's low byte.
  const std::uint64_t non_ascii = little_endian ? 0xFF80FF80FF80FF80ull : 0x80FF80FF80FF80FFull;
  while (limit - r >= 2) {
    while (limit - r >= 8) {
      const std::uint64_t word = load(r);
      if ((word & non_ascii) != 0 || matches(word, '\r') != 0) break;
      const std::uint64_t lows = little_endian ? word : word >> 8;
      w[0] = static_cast<Byte>(lows);
      w[1] = static_cast<Byte>(lows >> 16);
      w[2] = static_cast<Byte>(lows >> 32);
      w[3] = static_cast<Byte>(lows >> 48);
      r += 8;
      w += 4;
    }
    if (limit - r < 2) break;
    char32_t c = unit_at(r, little_endian);
    const bool has_next = end - r >= 4;
    if (c == '\r') {
      if (has_next && unit_at(r + 2, little_endian) == '\n') {
        crlf = true;
        r += 2;
      } else {
        cr = true;
      }
      c = '\n';
    } else if (is_surrogate(c)) {
      const char16_t low = has_next ? unit_at(r + 2, little_endian) : 0;
      if (is_low_surrogate(c) || !is_low_surrogate(low)) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      r += 2;
    }
    r += 2;
    w = put_utf8(w, c);
  }
  return true;
}

// Reads one scalar from UTF-8 at p; ill-formed input yields U+FFFD for one
// byte (the record may hold any bytes when it does not come from JSON).
char32_t next_scalar(const Byte*& p, const Byte* end) {
  const Byte lead = *p;
  if (lead < 0x80) {
    ++p;
    return lead;
  }
  std::size_t length = utf8_sequence_length(p, end);
  if (length == 0) {
    ++p;
    return 0xFFFD;
  }
  const char32_t c = utf8_scalar(p, length);
  p += length;
  return c;
}

enum class Target { utf8, utf8_bom, utf16_le, utf16_be };

Target target_of(std::string_view encoding) {
  if (encoding == encoding_utf16_le) return Target::utf16_le;
  if (encoding == encoding_utf16_be) return Target::utf16_be;
  if (encoding == encoding_utf8_bom) return Target::utf8_bom;
  return Target::utf8;
}

std::string_view break_of(std::string_view line_ending) {
  if (line_ending == line_ending_crlf) return "\r\n";
  if (line_ending == line_ending_cr) return "\r";
  return "\n";
}

// Copies UTF-8 text, turning every line break (CR LF, CR or LF) into `eol`.
Byte* put_utf8_text(Byte* w, std::string_view text, std::string_view eol) {
  const Byte* r = reinterpret_cast<const Byte*>(text.data());
  const Byte* end = r + text.size();
  while (r < end) {
    while (end - r >= 8) {
      std::uint64_t word = load(r);
      // Non-ASCII bytes pass through unchanged: only the breaks matter.
      std::uint64_t marks = matches(word, '\r') | matches(word, '\n');
      if (marks == 0) {
        std::memcpy(w, &word, 8);
        r += 8;
        w += 8;
        continue;
      }
      std::size_t plain = first_marked(marks);
      std::memcpy(w, r, plain);
      r += plain;
      w += plain;
      break;
    }
    if (r == end) break;
    const Byte b = *r++;
    if (b == '\r' || b == '\n') {
      if (b == '\r' && r < end && *r == '\n') ++r;
      std::memcpy(w, eol.data(), eol.size());
      w += eol.size();
    } else {
      *w++ = b;
    }
  }
  return w;
}

Byte* put_unit(Byte* w, char16_t unit, bool little_endian) {
  const Byte low = static_cast<Byte>(unit & 0xFF), high = static_cast<Byte>(unit >> 8);
  *w++ = little_endian ? low : high;
  *w++ = little_endian ? high : low;
  return w;
}

Byte* put_utf16_text(Byte* w, std::string_view text, std::string_view eol, bool little_endian) {
  const Byte* r = reinterpret_cast<const Byte*>(text.data());
  const Byte* end = r + text.size();
  while (r < end) {
    if (*r == '\r' || *r == '\n') {
      if (*r++ == '\r' && r < end && *r == '\n') ++r;
      for (char c : eol) w = put_unit(w, static_cast<char16_t>(c), little_endian);
      continue;
    }
    char32_t c = next_scalar(r, end);
    if (c < 0x10000) {
      w = put_unit(w, static_cast<char16_t>(c), little_endian);
    } else {
      c -= 0x10000;
      w = put_unit(w, static_cast<char16_t>(0xD800 + (c >> 10)), little_endian);
      w = put_unit(w, static_cast<char16_t>(0xDC00 + (c & 0x3FF)), little_endian);
    }
  }
  return w;
}

}  // namespace

DocumentDecoder::DocumentDecoder(std::size_t max_input) : max_input_(max_input) {}

bool DocumentDecoder::advance(std::string_view bytes, bool complete) {
  if (bytes.size() > max_input_) throw std::length_error("more input than the decoder was sized for");
  if (!error_.empty() && !complete) return false;
  if (kind_ == Kind::undecided) {
    // The longest mark has three bytes.
    if (bytes.size() < 3 && !complete) return true;
    std::size_t bound = 0;
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
      kind_ = bytes[0] == '\xFF' ? Kind::utf16_le : Kind::utf16_be;
      read_ = 2;
      // A unit gives at most three bytes; a surrogate pair four for two.
      bound = (max_input_ - 2) / 2 * 3;
    } else {
      kind_ = bytes.starts_with("\xEF\xBB\xBF") ? Kind::utf8_bom : Kind::utf8;
      read_ = kind_ == Kind::utf8_bom ? 3 : 0;
      bound = max_input_ - read_;
    }
    // Every byte is written before it is read.
    out_.resize_and_overwrite(bound, [](char*, std::size_t size) { return size; });
  }
  const bool utf16 = kind_ == Kind::utf16_le || kind_ == Kind::utf16_be;
  if (complete && utf16 && bytes.size() % 2 != 0) error_ = utf16_incomplete_message;
  if (!error_.empty()) return false;

  const Byte* start = reinterpret_cast<const Byte*>(bytes.data());
  const Byte* end = start + bytes.size();
  const Byte* r = start + read_;
  // Until the file is complete, stop short of a sequence, pair or CR LF that
  // the next bytes could finish.
  const std::size_t margin = complete ? 0 : utf16 ? 4 : 3;
  const Byte* limit = end - std::min<std::size_t>(margin, static_cast<std::size_t>(end - r));
  Byte* w = reinterpret_cast<Byte*>(out_.data()) + written_;
  const bool ok = utf16 ? decode_utf16(r, limit, end, w, kind_ == Kind::utf16_le, crlf_, cr_)
                        : decode_utf8(r, limit, end, w, crlf_, cr_);
  read_ = static_cast<std::size_t>(r - start);
  written_ = static_cast<std::size_t>(w - reinterpret_cast<Byte*>(out_.data()));
  if (!ok) {
    error_ = utf16 ? utf16_invalid_message : not_utf8_message;
    return false;
  }
  return true;
}

DecodedText DocumentDecoder::take() {
  out_.resize(written_);
  std::string_view encoding = kind_ == Kind::utf16_le   ? encoding_utf16_le
                              : kind_ == Kind::utf16_be ? encoding_utf16_be
                              : kind_ == Kind::utf8_bom ? encoding_utf8_bom
                                                        : encoding_utf8;
  std::string_view ending = crlf_ ? line_ending_crlf : cr_ ? line_ending_cr : line_ending_lf;
  return DecodedText{std::move(out_), std::string(encoding), std::string(ending)};
}

std::expected<DecodedText, std::string> decode_document_bytes(std::string_view bytes) {
  DocumentDecoder decoder(bytes.size());
  if (!decoder.advance(bytes, true)) return std::unexpected(decoder.error());
  return decoder.take();
}

std::string encode_document_text(std::string_view text, std::string_view encoding, std::string_view line_ending) {
  const Target target = target_of(encoding);
  const std::string_view eol = break_of(line_ending);
  // Worst case per input byte: a break may grow to two units, anything else
  // to one unit (two bytes) in UTF-16 or stays one byte in UTF-8.
  const std::size_t breaks = eol.size() > 1 ? static_cast<std::size_t>(std::ranges::count(text, '\n') +
                                                                          std::ranges::count(text, '\r'))
                                            : 0;
  const bool utf16 = target == Target::utf16_le || target == Target::utf16_be;
  const std::size_t bound = 3 + (utf16 ? 2 * (text.size() + breaks) : text.size() + breaks);

  std::string bytes;
  bytes.resize_and_overwrite(bound, [&](char* buffer, std::size_t) {
    Byte* w = reinterpret_cast<Byte*>(buffer);
    switch (target) {
      case Target::utf16_le:
        *w++ = 0xFF;
        *w++ = 0xFE;
        w = put_utf16_text(w, text, eol, true);
        break;
      case Target::utf16_be:
        *w++ = 0xFE;
        *w++ = 0xFF;
        w = put_utf16_text(w, text, eol, false);
        break;
      case Target::utf8_bom:
        *w++ = 0xEF;
        *w++ = 0xBB;
        *w++ = 0xBF;
        w = put_utf8_text(w, text, eol);
        break;
      case Target::utf8:
        w = put_utf8_text(w, text, eol);
        break;
    }
    return static_cast<std::size_t>(w - reinterpret_cast<Byte*>(buffer));
  });
  return bytes;
}

std::optional<std::string_view> verbatim_mark(std::string_view text, std::string_view encoding,
                                              std::string_view line_ending) {
  const Target target = target_of(encoding);
  if (target == Target::utf16_le || target == Target::utf16_be) return std::nullopt;
  if (break_of(line_ending) != "\n" || text.find('\r') != std::string_view::npos) return std::nullopt;
  return target == Target::utf8_bom ? std::string_view("\xEF\xBB\xBF") : std::string_view();
}

std::string normalize_line_endings(std::string_view text) {
  std::string out;
  out.resize_and_overwrite(text.size(), [&](char* buffer, std::size_t) {
    Byte* start = reinterpret_cast<Byte*>(buffer);
    return static_cast<std::size_t>(put_utf8_text(start, text, "\n") - start);
  });
  return out;
}

std::vector<char16_t> decode_utf16_units(std::string_view bytes, bool little_endian) {
  const Byte* p = reinterpret_cast<const Byte*>(bytes.data());
  std::vector<char16_t> units(bytes.size() / 2);
  for (std::size_t i = 0; i < units.size(); ++i) units[i] = unit_at(p + 2 * i, little_endian);
  return units;
}

}  // namespace quorvane
