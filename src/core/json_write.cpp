/*
 * Appends JSON to a string the caller owns, so a larger document can be built in one buffer
 * without temporary strings for its text fields. Strings are escaped here, with plain runs copied
 * whole, while arbitrary values go through nlohmann's dump.
 */
#include "core/json_write.hpp"

#include "core/json_plain.hpp"

namespace quorvane {

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Room for the text and its two quotes, which is exact when nothing needs escaping.
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  std::size_t run = 0;  // start of the bytes not yet copied
  while (true) {
    const std::size_t i = end_of_plain_json(text, run);
    out.append(text, run, i - run);
    if (i == text.size()) break;
    // Steps over the escaped byte; when it was the last, the next run is empty and the loop ends.
    run = i + 1;
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xf];
    }
  }
  out += '"';
}

// An empty string is still written as "", distinct from null.
void append_json_nullable_string(std::string& out, const std::optional<std::string>& text) {
  if (text)
    append_json_string(out, *text);
  else
    out += "null";
}

// With the replace handler, invalid UTF-8 becomes U+FFFD, where the default handler would throw.
void append_json_value(std::string& out, const nlohmann::json& value) {
  // nlohmann's compact dump without ASCII escaping uses exactly the escapes above.
  out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace quorvane
