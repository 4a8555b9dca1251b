#pragma once

#include <string>
#include <string_view>

namespace quorvane::platform {

// The "HTML Format" block for an HTML text: a "Version:0.9" header whose
// StartHTML/EndHTML/StartFragment/EndFragment byte offsets mark the document
// and the fragment, the fragment being `html` byte for byte.
std::string html_format_envelope(std::string_view html);

}  // namespace quorvane::platform
