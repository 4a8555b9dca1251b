/*
 * Parses one JSON value and refuses a text with anything meaningful after it, with reader errors
 * turned into messages by the same reader.
 */
#include "storage/stored_json.hpp"

#include "core/json_value_reader.hpp"

namespace quorvane {

using Json = nlohmann::json;

std::expected<Json, std::string> read_stored_json(std::string_view text) {
  JsonTextReader r(text);
  auto value = read_json_value(r);
  if (!value) return std::unexpected(r.describe(value.error()));
  if (auto end = r.end_of_text(); !end) return std::unexpected(r.describe(end.error()));
  return std::move(*value);
}

}  // namespace quorvane
