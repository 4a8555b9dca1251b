#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/records.hpp"
#include "windows/hub_records.hpp"

namespace quorvane {

namespace platform {
class Shell;
struct Monitor;
}  // namespace platform

// The submitted session with the window's placement decided: live geometry for
// a window in normal state; the previous placement marked maximised for a
// maximised one; the previous placement unchanged for a minimised one; what
// the page sent when the window cannot be measured. Reads only the shell's
// geometry cache, so it may run on any thread with the hub lock held.
Session capture_window_layout(const platform::Shell& shell, std::string_view label,
                              const std::optional<Session>& previous, Session submitted);

// Puts a restored placement back on the window: size, then position when the
// top strip of the rectangle lies on some monitor, then maximised. A layout
// smaller than 300 x 200 is ignored whole. Failures are dropped. Main thread,
// no lock held.
void apply_window_layout(platform::Shell& shell, std::string_view label, const SessionEpoch& restored);

// The outer position, nearest to (x, y), at which a window of this width keeps
// its title bar (the top `title_height` logical pixels) inside the work area of
// the monitor that holds most of that bar, or of the nearest monitor when none
// holds any. Physical pixels; (x, y) unchanged without monitors.
std::pair<std::int32_t, std::int32_t> keep_title_bar_on_screen(const std::vector<platform::Monitor>& monitors,
                                                               std::int32_t x, std::int32_t y, std::uint32_t width,
                                                               std::uint32_t title_height);

}  // namespace quorvane
