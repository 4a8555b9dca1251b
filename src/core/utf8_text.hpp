#pragma once

#include <string>
#include <string_view>

namespace quorvane {

bool is_valid_utf8(std::string_view bytes);

// Bytes as UTF-8 text: each maximal invalid subpart becomes one U+FFFD.
std::string to_text_lossy(std::string_view bytes);

}  // namespace quorvane
