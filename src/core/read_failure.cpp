/*
 * Words the reasons a JSON read failed. The found_* functions describe what was met, and
 * invalid_type and invalid_value join such a description with what was expected. found_value
 * chooses the matching found_* function by the kind of a parsed value, through one template that
 * serves both key orders. Nothing here keeps state; each call builds a new string.
 */
#include "core/read_failure.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace quorvane {

std::string found_integer(std::int64_t value) { return "integer `" + std::to_string(value) + "`"; }

std::string found_unsigned(std::uint64_t value) { return "integer `" + std::to_string(value) + "`"; }

std::string float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The shortest digits that read back as the same value, then placed without an exponent.
  char buffer[64];
  // The shortest scientific form of a double takes well under 64 characters, for example 600 gives
  // "6e+02" and 1234.5 gives "1.2345e+03".
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (ec != std::errc()) return "0.0";
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  std::string out;
  // The sign goes out first so that only digits are left to place. Negative zero keeps it and
  // becomes "-0.0".
  if (text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  auto e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e))
    if (c != '.') digits += c;
  int exponent = 0;
  // from_chars accepts a leading minus but not a leading plus, so a plus is stepped over.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
  // digits d0 d1 d2 ... stand for d0.d1d2... x 10^exponent
  if (exponent >= 0) {
    // Number of digits before the point. For 1234.5 it is 4, so "12345" splits into "1234" and
    // "5"; for 600 it is 3, so "6" is padded with two zeros.
    auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      out += digits;
      out.append(whole - digits.size(), '0');
      out += ".0";
    } else {
      out += digits.substr(0, whole);
      out += '.';
      out += digits.substr(whole);
    }
  } else {
    out += "0.";
    // The zeros between the point and the first digit: 0.025 is "2.5e-02", so one zero goes before
    // "25".
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  }
  return out;
}

std::string found_float(double value) { return "floating point `" + float_text(value) + "`"; }

std::string found_string(std::string_view text) {
  std::string out = "string \"";
  // Read as unsigned, bytes from 0x80 up stay above the control range and pass through unchanged,
  // which keeps UTF-8 sequences whole.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char hex[12];
          std::snprintf(hex, sizeof hex, "\\u{%x}", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

namespace {

template <class JsonValue>
std::string found_in(const JsonValue& value) {
  using T = nlohmann::json::value_t;
  switch (value.type()) {
    case T::boolean:
      return value.template get<bool>() ? "boolean `true`" : "boolean `false`";
    case T::number_integer:
      return found_integer(value.template get<std::int64_t>());
    case T::number_unsigned:
      return found_unsigned(value.template get<std::uint64_t>());
    case T::number_float:
      return found_float(value.template get<double>());
    case T::string:
      return found_string(value.template get_ref<const std::string&>());
    case T::array:
      return "sequence";
    case T::object:
      return "map";
    case T::binary:
      return "byte array";
    case T::null:
    // A discarded value has no wording of its own and is reported as null.
    case T::discarded:
      break;
  }
  return "null";
}

}  // namespace

std::string found_value(const nlohmann::json& value) { return found_in(value); }
std::string found_value(const nlohmann::ordered_json& value) { return found_in(value); }

std::string invalid_type(std::string_view found, std::string_view expected) {
  return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

std::string duplicate_field(std::string_view key) { return "duplicate field `" + std::string(key) + "`"; }

}  // namespace quorvane
