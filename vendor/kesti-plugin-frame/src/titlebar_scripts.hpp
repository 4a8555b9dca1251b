#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kesti_frame {

// The two scripts a decorated page gets after it loads: a transparent title bar
// with a drag region, and caption buttons in it. Both stand down on a page that
// already has a title-bar element or controls. Without a list the controls
// script keeps its own list of all three buttons.
std::string build_titlebar_scripts(std::uint32_t height, const std::optional<std::vector<std::string>>& controls = {});

// The stored texts, placeholders and all; the title-bar script's lines end in CR LF.
const std::string& titlebar_script_template();
const std::string& controls_script_template();

}  // namespace kesti_frame
