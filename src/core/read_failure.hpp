#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace quorvane {

// The texts of a failed read, shared by the record readers and the command
// argument readers so that both word a fault the same way.

// What was found, as the failure texts name it: "null", "boolean `true`",
// "integer `-1`", "floating point `600.0`", "string \"x\"", "sequence", "map".
std::string found_value(const nlohmann::json& value);
std::string found_value(const nlohmann::ordered_json& value);
std::string found_integer(std::int64_t value);
std::string found_unsigned(std::uint64_t value);
std::string found_float(double value);
std::string found_string(std::string_view text);

// A floating-point value written out in full, never with an exponent, with
// ".0" added to a whole number: 600 -> "600.0", 1e-7 -> "0.0000001".
std::string float_text(double value);

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);

}  // namespace quorvane
