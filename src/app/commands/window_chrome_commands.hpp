#pragma once

#include <expected>
#include <string>
#include <variant>

#include "window_chrome/drop_target.hpp"

namespace quorvane {

class CommandCall;

// The window menu (a task on the blocking pool), the tab preview (a task) and
// the drop-target test (main thread), each for the calling window.
std::expected<std::monostate, std::string> show_system_menu_command(CommandCall& call);
std::expected<std::monostate, std::string> start_tab_preview_command(CommandCall& call);
std::expected<DropTarget, std::string> tab_drop_target_command(CommandCall& call);

}  // namespace quorvane
