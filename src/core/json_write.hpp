#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// Compact JSON output shared by every writer of the host. Strings escape only
// the double quote, the backslash and U+0000 to U+001F (\b \t \n \f \r, else
// \u00xx in lowercase); the slash and non-ASCII text are written as they are.
void append_json_string(std::string& out, std::string_view text);
// Absent: null.
void append_json_nullable_string(std::string& out, const std::optional<std::string>& text);

// A parsed value in the same compact form (objects in the value's own key
// order). Invalid UTF-8 inside its strings is replaced, never thrown.
void append_json_value(std::string& out, const nlohmann::json& value);

// A JSON array of items written by `write`, comma-separated, no whitespace.
template <class Range, class Write>
void append_json_array(std::string& out, const Range& items, Write&& write) {
  out += '[';
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += ',';
    first = false;
    write(out, item);
  }
  out += ']';
}

}  // namespace quorvane
