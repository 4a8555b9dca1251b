#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/window_config.hpp"
#include "windows/hub.hpp"

namespace quorvane {

namespace platform {
class Shell;
}

// Builds the window of a label the hub has already registered: a copy of the
// first configured window titled "Quorvane" and placed by the system, with the
// title bar installed. A window whose title bar cannot be installed is
// destroyed again, since its entry is about to go. Any thread but never with
// the hub lock held: the window work runs on the main thread and is awaited.
std::expected<void, std::string> create_hub_window(platform::Shell& shell, const platform::WindowConfig& first_window,
                                                   std::string_view label);

// "new_window": registers "quorvane-N" first (the new page's restore needs the
// entry), holds the slot while the window is built and answers the label. A
// failed build removes the entry; its number stays used. Task thread.
std::expected<std::string, std::string> new_window(platform::Shell& shell, Hub& hub,
                                                   const platform::WindowConfig& first_window);

}  // namespace quorvane
