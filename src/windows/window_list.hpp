#pragma once

#include <expected>
#include <string>
#include <vector>

#include "windows/hub.hpp"
#include "windows/hub_records.hpp"

namespace quorvane {

namespace platform {
class Shell;
}

// Every window, ordered by number. A window's tabs are its page's last report,
// else its snapshot's documents, else none.
std::vector<WindowSummary> collect_window_summaries(const HubState& state);

// Sends "quorvane-windows" with the summaries to every window. Takes the hub
// lock itself and holds it while it sends (a post, never a wait), so lists
// reach the pages in the order the hub changed; a broken lock sends nothing.
// Any thread; callers must not hold the hub lock.
void broadcast_window_list(platform::Shell& shell, Hub& hub);

// "list_windows": the summaries, in every state of the slot.
std::expected<std::vector<WindowSummary>, std::string> list_windows(Hub& hub);

}  // namespace quorvane
