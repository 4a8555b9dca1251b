#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// A fault found in JSON text. `at` is the byte offset whose line and column end
// the message; a fault raised above the lexer (missing field, wrong type) gets
// it from the read that encloses it.
struct TextFault {
  std::string message;
  std::optional<std::size_t> at;
};

template <class T>
using TextRead = std::expected<T, TextFault>;

// A number as written: without fraction or exponent it is an integer (signed
// only when negative); with either, or too large for 64 bits, floating point.
struct TextNumber {
  enum class Kind { unsigned_integer, signed_integer, floating };
  Kind kind = Kind::unsigned_integer;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;

  std::string found() const;
};

// A pull reader over stored JSON text, for the record readers. nlohmann's parser
// cannot serve here: it keeps the last of two equal keys without telling, loses
// whether a number was written with a fraction ("600.0"), and reports positions
// as character counts; the stored-text failures need all three.
//
// Conventions: a read starts by skipping whitespace (space, tab, LF, CR); a fault
// of the lexer is placed at the bytes read so far, or, where the next byte was
// only looked at, including that byte.
class JsonTextReader {
 public:
  // `depth` is how deep containers may nest.
  explicit JsonTextReader(std::string_view text, int depth = 128) : text_(text), depth_left_(depth) {}

  // The next byte after any whitespace, not consumed; nothing at the end.
  std::optional<char> peek_past_whitespace();
  void eat() { ++index_; }

  TextFault fault_here(std::string message) const { return {std::move(message), index_}; }
  TextFault fault_at_peek(std::string message) const;
  // Gives an unplaced fault the current position.
  TextFault place(TextFault fault) const;
  // "<message> at line <l> column <c>".
  std::string describe(const TextFault& fault) const;

  // Typed values; a value of another kind fails "invalid type: <found>, expected <expected>".
  TextRead<void> read_string(std::string& out, std::string_view expected = "a string");
  TextRead<void> read_bool(bool& out, std::string_view expected = "a boolean");
  TextRead<TextNumber> read_number(std::string_view expected);
  // Consumes a literal null when one comes next; answers whether it did.
  TextRead<bool> take_null();
  // A value of any kind, checked and dropped.
  TextRead<void> skip_value();
  // The fault for the value that starts here, named for `expected`; scalars are consumed.
  TextFault unexpected_value(std::string_view expected);

  // Containers. After '{' or '[' is eaten, next_key / next_element move to the
  // next member: nothing (or false) at the closing bracket, which stays unread.
  TextRead<void> enter();  // nesting limit; call before eating the bracket
  void leave() { ++depth_left_; }
  TextRead<std::optional<std::string>> next_key(bool& first);
  TextRead<void> expect_colon();
  TextRead<bool> next_element(bool& first);
  TextRead<void> end_object();
  TextRead<void> end_array();
  // Only whitespace may follow the one value.
  TextRead<void> end_of_text();

 private:
  std::optional<char> peek() const;
  TextRead<void> parse_literal_rest(std::string_view rest);
  TextRead<std::string> parse_string_body();         // after the opening quote
  TextRead<TextNumber> parse_number(bool negative);  // after a '-' when negative
  TextRead<void> parse_escape(std::string& out);
  TextRead<unsigned> parse_hex4();

  std::string_view text_;
  std::size_t index_ = 0;
  int depth_left_ = 128;
};

}  // namespace quorvane
