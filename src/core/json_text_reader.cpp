/*
 * Reads JSON text piece by piece, moving one byte index forward over a view whose bytes must
 * outlive the reader. A typed read skips whitespace, picks its path from the next byte, then
 * consumes the value or returns a fault holding a byte offset, which describe turns into a line
 * and column. The caller drives containers: enter, eat the bracket, loop over next_key with
 * expect_colon or over next_element, then leave and the matching end call. The index never moves
 * back, so after a fault the reader may stand in the middle of a value.
 */
#include "core/json_text_reader.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

#include "core/json_plain.hpp"
#include "core/read_failure.hpp"
#include "core/unicode_text.hpp"

namespace quorvane {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether a number token whose value does not fit a double is too large (rather
// than too close to zero): the power of ten of its first significant digit.
bool overflows(std::string_view token) {
  // The sign has no bearing on the size, and dropping it lets the search for the first significant
  // digit start at a digit.
  if (!token.empty() && token.front() == '-') token.remove_prefix(1);
  auto e = token.find_first_of("eE");
  std::string_view mantissa = token.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = token.substr(e + 1);
    bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    // The cap keeps a very long exponent from overflowing the long long; a billion is already far
    // outside the range of a double.
    for (char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  auto point = mantissa.find('.');
  std::string_view whole = mantissa.substr(0, point);
  auto first = whole.find_first_not_of('0');
  // The digits after the first nonzero one give its power of ten, and the exponent shifts it:
  // 1e400 gives 0 + 400, too large, while 1e-400 gives -400, too small.
  if (first != std::string_view::npos) return static_cast<long long>(whole.size() - first) - 1 + exponent > 0;
  return false;  // 0.000…d: only ever too small
}

}  // namespace

// Only the field that `kind` selects carries the value, so `kind` must be checked before u, i or f
// is read.
std::string TextNumber::found() const {
  switch (kind) {
    case Kind::unsigned_integer:
      return found_unsigned(u);
    case Kind::signed_integer:
      return found_integer(i);
    case Kind::floating:
      break;
  }
  return found_float(f);
}

// Gives nothing at the end of the text, so comparisons such as peek() == '.' are simply false
// there and need no bounds check of their own.
std::optional<char> JsonTextReader::peek() const {
  if (index_ >= text_.size()) return std::nullopt;
  return text_[index_];
}

// The whitespace is consumed for good, but the byte returned is not: callers eat it once they know
// it belongs to them.
std::optional<char> JsonTextReader::peek_past_whitespace() {
  while (index_ < text_.size()) {
    char c = text_[index_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c;
    ++index_;
  }
  return std::nullopt;
}

TextFault JsonTextReader::fault_at_peek(std::string message) const {
  // Counts the byte that was looked at but not eaten; at the end of the text there is none, so the
  // offset stops at the size.
  return {std::move(message), std::min(text_.size(), index_ + 1)};
}

TextFault JsonTextReader::place(TextFault fault) const {
  // An offset set deeper down is more precise and is kept; only a fault without one takes the
  // current index.
  if (!fault.at) fault.at = index_;
  return fault;
}

std::string JsonTextReader::describe(const TextFault& fault) const {
  std::size_t end = std::min(fault.at.value_or(index_), text_.size());
  std::size_t line = 1, column = 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (text_[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return fault.message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// The caller has eaten the first letter. What follows the literal is not examined here: in `nullx`
// the x is left for the next read to reject.
TextRead<void> JsonTextReader::parse_literal_rest(std::string_view rest) {
  for (char expected : rest) {
    if (index_ >= text_.size()) return std::unexpected(fault_here("EOF while parsing a value"));
    // The byte is consumed before it is compared, so the fault's position includes the byte that
    // did not match.
    if (text_[index_++] != expected) return std::unexpected(fault_here("expected ident"));
  }
  return {};
}

// Reads exactly four digits in either case, so the result never exceeds 0xFFFF: `00e9` gives 0xE9.
TextRead<unsigned> JsonTextReader::parse_hex4() {
  unsigned n = 0;
  for (int k = 0; k < 4; ++k) {
    if (index_ >= text_.size()) return std::unexpected(fault_here("EOF while parsing a string"));
    char c = text_[index_++];
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else
      return std::unexpected(fault_here("invalid escape"));
    n = n * 16 + digit;
  }
  return n;
}

TextRead<void> JsonTextReader::parse_escape(std::string& out) {
  if (index_ >= text_.size()) return std::unexpected(fault_here("EOF while parsing a string"));
  char c = text_[index_++];
  switch (c) {
    case '"':
      out += '"';
      return {};
    case '\\':
      out += '\\';
      return {};
    case '/':
      out += '/';
      return {};
    case 'b':
      out += '\b';
      return {};
    case 'f':
      out += '\f';
      return {};
    case 'n':
      out += '\n';
      return {};
    case 'r':
      out += '\r';
      return {};
    case 't':
      out += '\t';
      return {};
    case 'u':
      break;
    default:
      return std::unexpected(fault_here("invalid escape"));
  }
  auto first = parse_hex4();
  if (!first) return std::unexpected(first.error());
  std::uint32_t cp = *first;
  // A low surrogate can only be the second half of a pair, so one that comes first has nothing to
  // join.
  if (is_low_surrogate(cp)) return std::unexpected(fault_here("lone leading surrogate in hex escape"));
  if (is_high_surrogate(cp)) {
    for (char expected : {'\\', 'u'}) {
      if (index_ >= text_.size()) return std::unexpected(fault_here("EOF while parsing a string"));
      if (text_[index_++] != expected) return std::unexpected(fault_here("unexpected end of hex escape"));
    }
    auto second = parse_hex4();
    if (!second) return std::unexpected(second.error());
    if (!is_low_surrogate(*second))
      return std::unexpected(fault_here("lone leading surrogate in hex escape"));
    // Each half carries ten bits above the 0x10000 base: D83D and DE00 give 0x10000 + (0x3D << 10)
    // + 0x200 = 0x1F600.
    cp = 0x10000 + ((cp - 0xD800) << 10) + (*second - 0xDC00);
  }
  append_utf8(out, cp);
  return {};
}

// Alternates between copying a run of plain bytes in one go and handling the byte that ended it:
// the closing quote, an escape, or a raw control character, which JSON forbids inside a string.
TextRead<std::string> JsonTextReader::parse_string_body() {
  std::string out;
  while (true) {
    std::size_t run = index_;
    index_ = end_of_plain_json(text_, index_);
    out.append(text_.substr(run, index_ - run));
    if (index_ >= text_.size()) return std::unexpected(fault_here("EOF while parsing a string"));
    char c = text_[index_++];
    if (c == '"') break;
    if (c == '\\') {
      if (auto escaped = parse_escape(out); !escaped) return std::unexpected(escaped.error());
      continue;
    }
    return std::unexpected(fault_here("control character (\\u0000-\\u001F) found while parsing a string"));
  }
  // Runs are copied without looking at their encoding, so the whole string is checked once at the
  // end. A fault found here is therefore placed after the closing quote, not at the bad byte.
  if (!is_valid_utf8(out)) return std::unexpected(fault_here("invalid unicode code point"));
  return out;
}

// Checks the JSON grammar by hand while building the integer value, and turns to from_chars only
// for floating point. The grammar comes first because from_chars alone would accept forms that
// JSON does not, such as leading zeros.
TextRead<TextNumber> JsonTextReader::parse_number(bool negative) {
  // The caller has already eaten the minus sign; stepping back one byte puts it into the token
  // that from_chars reads.
  std::size_t start = negative ? index_ - 1 : index_;
  if (index_ >= text_.size()) return std::unexpected(fault_here("EOF while parsing a value"));
  char c = text_[index_++];
  std::uint64_t significand = 0;
  bool too_long = false;  // more digits than 64 bits hold: read as floating point
  if (c == '0') {
    // A leading zero must stand alone: 0 and 0.5 are numbers, 01 is not.
    if (auto next = peek(); next && is_digit(*next)) return std::unexpected(fault_at_peek("invalid number"));
  } else if (c >= '1' && c <= '9') {
    significand = static_cast<std::uint64_t>(c - '0');
    while (auto next = peek()) {
      if (!is_digit(*next)) break;
      auto digit = static_cast<std::uint64_t>(*next - '0');
      // Tests before multiplying, so the sum cannot wrap: after 1844674407370955161 a final 5
      // still fits, giving the largest 64-bit value, but a 6 does not. The remaining digits are
      // then only consumed, and the stale significand is not used again.
      if (!too_long && significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) too_long = true;
      if (!too_long) significand = significand * 10 + digit;
      ++index_;
    }
  } else {
    return std::unexpected(fault_here("invalid number"));
  }
  // From here on a fraction or an exponent also makes the number floating, whatever its value: 600
  // stays an integer, 600.0 does not.
  bool floating = too_long;
  if (peek() == '.') {
    ++index_;
    std::size_t digits = 0;
    while (peek() && is_digit(*peek())) {
      ++index_;
      ++digits;
    }
    // At least one digit must follow the point, so `1.` fails; the message depends on whether the
    // text ended there.
    if (digits == 0) return std::unexpected(fault_at_peek(peek() ? "invalid number" : "EOF while parsing a value"));
    floating = true;
  }
  if (peek() == 'e' || peek() == 'E') {
    ++index_;
    if (peek() == '+' || peek() == '-') ++index_;
    if (index_ >= text_.size()) return std::unexpected(fault_here("EOF while parsing a value"));
    // After the optional sign one digit is required; the loop below takes the others.
    if (!is_digit(text_[index_++])) return std::unexpected(fault_here("invalid number"));
    while (peek() && is_digit(*peek())) ++index_;
    floating = true;
  }

  TextNumber number;
  if (!floating) {
    if (!negative) {
      number.u = significand;
      return number;
    }
    // The negative range reaches one further than the positive one. That last value,
    // 9223372036854775808, has no positive int64 to negate, so the minimum is returned directly; a
    // larger magnitude falls through to floating point.
    constexpr auto kMagnitudeOfMin = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
    if (significand <= kMagnitudeOfMin) {
      number.kind = TextNumber::Kind::signed_integer;
      number.i = significand == kMagnitudeOfMin ? std::numeric_limits<std::int64_t>::min()
                                                : -static_cast<std::int64_t>(significand);
      return number;
    }
  }
  number.kind = TextNumber::Kind::floating;
  std::string_view token = text_.substr(start, index_ - start);
  // Works on the original token, not on the significand, so digits beyond 64 bits still count in
  // the rounding. The end pointer bounds the read, as the text need not end in a NUL.
  auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), number.f);
  if (ec == std::errc::result_out_of_range) {
    if (overflows(token)) return std::unexpected(fault_here("number out of range"));
    // from_chars leaves the value unset when it is out of range, so a number too close to zero is
    // set here and keeps its sign: -1e-400 becomes -0.0.
    number.f = negative ? -0.0 : 0.0;
  } else if (ec != std::errc() || end != token.data() + token.size()) {
    return std::unexpected(fault_here("invalid number"));
  }
  return number;
}

// Scalars are read in full, so that the message can name the value and the position lies behind
// it. If the value itself is malformed, that fault is returned in place of the type mismatch.
TextFault JsonTextReader::unexpected_value(std::string_view expected) {
  std::string found;
  auto c = peek_past_whitespace();
  if (!c) return fault_at_peek("expected value");
  switch (*c) {
    case 'n':
      eat();
      if (auto r = parse_literal_rest("ull"); !r) return r.error();
      found = "null";
      break;
    case 't':
      eat();
      if (auto r = parse_literal_rest("rue"); !r) return r.error();
      found = "boolean `true`";
      break;
    case 'f':
      eat();
      if (auto r = parse_literal_rest("alse"); !r) return r.error();
      found = "boolean `false`";
      break;
    case '"': {
      eat();
      auto s = parse_string_body();
      if (!s) return s.error();
      found = found_string(*s);
      break;
    }
    case '[':
      // A container is named by its bracket alone and stays unread, so the position is just before
      // the bracket.
      found = "sequence";
      break;
    case '{':
      found = "map";
      break;
    default: {
      if (*c != '-' && !is_digit(*c)) return fault_at_peek("expected value");
      bool negative = *c == '-';
      if (negative) eat();
      auto n = parse_number(negative);
      if (!n) return n.error();
      found = n->found();
    }
  }
  // Built without an offset; place fills in the index, which for a scalar is now past the value.
  return place({invalid_type(found, expected), std::nullopt});
}

// `out` is assigned only once the whole string has been read, so it keeps its old value on a
// fault.
TextRead<void> JsonTextReader::read_string(std::string& out, std::string_view expected) {
  auto c = peek_past_whitespace();
  if (!c) return std::unexpected(fault_at_peek("EOF while parsing a value"));
  if (*c != '"') return std::unexpected(unexpected_value(expected));
  eat();
  auto s = parse_string_body();
  if (!s) return std::unexpected(s.error());
  out = std::move(*s);
  return {};
}

TextRead<void> JsonTextReader::read_bool(bool& out, std::string_view expected) {
  auto c = peek_past_whitespace();
  if (!c) return std::unexpected(fault_at_peek("EOF while parsing a value"));
  if (*c == 't' || *c == 'f') {
    eat();
    // The first letter decides the value, and `out` is set before the rest of the word is checked;
    // use it only when the read succeeds.
    out = *c == 't';
    return parse_literal_rest(out ? "rue" : "alse");
  }
  return std::unexpected(unexpected_value(expected));
}

TextRead<TextNumber> JsonTextReader::read_number(std::string_view expected) {
  auto c = peek_past_whitespace();
  if (!c) return std::unexpected(fault_at_peek("EOF while parsing a value"));
  if (*c == '-') {
    eat();
    // With the sign eaten, parse_number is told of it and demands a digit next, so a lone `-`
    // fails there.
    return parse_number(true);
  }
  if (is_digit(*c)) return parse_number(false);
  return std::unexpected(unexpected_value(expected));
}

TextRead<bool> JsonTextReader::take_null() {
  // The end of the text also answers false, leaving the read that follows to report it. Whitespace
  // is skipped either way.
  if (peek_past_whitespace() != 'n') return false;
  eat();
  if (auto r = parse_literal_rest("ull"); !r) return std::unexpected(r.error());
  return true;
}

TextRead<void> JsonTextReader::enter() {
  // The level that brings the count to zero is refused, so a depth of 128 admits 127 nested
  // containers. Each successful call needs one leave, or siblings would use up the limit as if
  // they were nested.
  if (--depth_left_ == 0) return std::unexpected(fault_at_peek("recursion limit exceeded"));
  return {};
}

// Checks syntax as strictly as a typed read, strings and their UTF-8 included, and recurses for
// containers. enter bounds that recursion, which keeps deeply nested input from exhausting the
// stack.
TextRead<void> JsonTextReader::skip_value() {
  auto c = peek_past_whitespace();
  if (!c) return std::unexpected(fault_at_peek("EOF while parsing a value"));
  switch (*c) {
    case 'n':
      eat();
      return parse_literal_rest("ull");
    case 't':
      eat();
      return parse_literal_rest("rue");
    case 'f':
      eat();
      return parse_literal_rest("alse");
    case '"': {
      eat();
      auto s = parse_string_body();
      if (!s) return std::unexpected(s.error());
      return {};
    }
    case '[': {
      if (auto r = enter(); !r) return r;
      eat();
      bool first = true;
      while (true) {
        auto more = next_element(first);
        if (!more) return std::unexpected(more.error());
        if (!*more) break;
        if (auto r = skip_value(); !r) return r;
      }
      leave();
      return end_array();
    }
    case '{': {
      if (auto r = enter(); !r) return r;
      eat();
      bool first = true;
      while (true) {
        auto key = next_key(first);
        if (!key) return std::unexpected(key.error());
        if (!*key) break;
        if (auto r = expect_colon(); !r) return r;
        if (auto r = skip_value(); !r) return r;
      }
      leave();
      return end_object();
    }
    default:
      break;
  }
  if (*c != '-' && !is_digit(*c)) return std::unexpected(fault_at_peek("expected value"));
  bool negative = *c == '-';
  if (negative) eat();
  // parse_number has consumed the whole token before it judges the range, so reading can go on
  // after that one fault. It is recognised by its message, so the wording must match in both
  // places.
  auto n = parse_number(negative);
  // A skipped number need not fit a double.
  if (!n && n.error().message != "number out of range") return std::unexpected(n.error());
  return {};
}

// `first` must be true when a container starts and is cleared by the first key; from then on a
// comma is required before each key. Repeated keys are returned like others, so the caller decides
// what they mean.
TextRead<std::optional<std::string>> JsonTextReader::next_key(bool& first) {
  auto c = peek_past_whitespace();
  if (!c) return std::unexpected(fault_at_peek("EOF while parsing an object"));
  if (*c == '}') return std::optional<std::string>();
  if (*c == ',' && !first) {
    eat();
    c = peek_past_whitespace();
  } else if (first) {
    first = false;
  } else {
    return std::unexpected(fault_at_peek("expected `,` or `}`"));
  }
  if (!c) return std::unexpected(fault_at_peek("EOF while parsing a value"));
  if (*c == '"') {
    eat();
    auto key = parse_string_body();
    if (!key) return std::unexpected(key.error());
    return std::optional<std::string>(std::move(*key));
  }
  // A closing brace can only get here after a comma, as in {"a":1,}, because without one it has
  // ended the loop above.
  return std::unexpected(fault_at_peek(*c == '}' ? "trailing comma" : "key must be a string"));
}

TextRead<void> JsonTextReader::expect_colon() {
  auto c = peek_past_whitespace();
  if (c == ':') {
    eat();
    return {};
  }
  return std::unexpected(fault_at_peek(c ? "expected `:`" : "EOF while parsing an object"));
}

// Moves only up to the element; the caller must read or skip its value before calling again. In
// `[,` the comma is not taken as a separator, so true is returned and the value read rejects it.
TextRead<bool> JsonTextReader::next_element(bool& first) {
  auto c = peek_past_whitespace();
  if (!c) return std::unexpected(fault_at_peek("EOF while parsing a list"));
  if (*c == ']') return false;
  if (*c == ',' && !first) {
    eat();
    c = peek_past_whitespace();
  } else if (first) {
    first = false;
  } else {
    return std::unexpected(fault_at_peek("expected `,` or `]`"));
  }
  if (!c) return std::unexpected(fault_at_peek("EOF while parsing a value"));
  if (*c == ']') return std::unexpected(fault_at_peek("trailing comma"));
  return true;
}

// Eats the brace that next_key left unread. The other outcomes are for a caller that stops asking
// for keys before the object is finished.
TextRead<void> JsonTextReader::end_object() {
  auto c = peek_past_whitespace();
  if (c == '}') {
    eat();
    return {};
  }
  if (!c) return std::unexpected(fault_at_peek("EOF while parsing an object"));
  return std::unexpected(fault_at_peek(*c == ',' ? "trailing comma" : "trailing characters"));
}

TextRead<void> JsonTextReader::end_array() {
  auto c = peek_past_whitespace();
  if (c == ']') {
    eat();
    return {};
  }
  if (!c) return std::unexpected(fault_at_peek("EOF while parsing a list"));
  if (*c == ',') {
    eat();
    // Looks past the comma to tell `[1,2,]` from `[1,2,3]` when the caller stopped after two
    // elements: the first has a trailing comma, the second further content.
    bool lone_comma = peek_past_whitespace() == ']';
    return std::unexpected(fault_at_peek(lone_comma ? "trailing comma" : "trailing characters"));
  }
  return std::unexpected(fault_at_peek("trailing characters"));
}

TextRead<void> JsonTextReader::end_of_text() {
  // Tests whether a byte is present, not what it is, so even a NUL after the value is a fault.
  if (peek_past_whitespace()) return std::unexpected(fault_at_peek("trailing characters"));
  return {};
}

}  // namespace quorvane
