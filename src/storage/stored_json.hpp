#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quorvane {

// A settings payload read back from the store as a plain JSON value. Failures
// are worded like the record readers' (" at line <l> column <c>"), so that a
// damaged row reads the same whichever reader met it. Of a key given twice the
// last one counts: a setting value is not a record.
std::expected<nlohmann::json, std::string> read_stored_json(std::string_view text);

}  // namespace quorvane
