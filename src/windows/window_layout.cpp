/*
 * Decides where windows sit: which placement is stored with a session, how a stored one is put
 * back, and how a position is shifted so that the title bar stays reachable. Capturing combines
 * the shell's geometry with the previous layout, because a maximised or minimised window does not
 * show its normal rectangle. Restoring and shifting both test rectangles against the monitors, in
 * 64-bit arithmetic so that sums of 32-bit coordinates cannot overflow.
 */
#include "windows/window_layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/shell.hpp"

namespace quorvane {
namespace {

constexpr std::uint32_t kMinimumWidth = 300;
constexpr std::uint32_t kMinimumHeight = 200;
// The height of the strip that must be reachable: where the title bar is grabbed.
constexpr std::int64_t kTopStrip = 40;

bool top_strip_on(const Layout& layout, const platform::Monitor& monitor) {
  const std::int64_t x = layout.x, y = layout.y, width = layout.width;
  const std::int64_t mx = monitor.x, my = monitor.y, mw = monitor.width, mh = monitor.height;
  // Edges that only touch do not count. On a monitor starting at 0, a window 800 wide at x = -799
  // still shows one pixel column and passes, while at -800 it fails.
  return x + width > mx && mx + mw > x && y + kTopStrip > my && my + mh > y;
}

platform::ScreenArea work_area_of(const platform::Monitor& monitor) {
  return monitor.work_area.value_or(platform::ScreenArea{monitor.x, monitor.y, monitor.width, monitor.height});
}

// How far apart two ranges [a, a + al) and [b, b + bl) are along one axis:
// negative for the length they share, positive for the gap between them.
std::int64_t separation(std::int64_t a, std::int64_t al, std::int64_t b, std::int64_t bl) {
  // For [0, 100) and [80, 200) this is 100 - 80 = 20 and the result is -20. For [0, 100) and [130,
  // 200) it is 100 - 130 = -30 and the result is a gap of 30.
  const std::int64_t shared = std::min(a + al, b + bl) - std::max(a, b);
  return -shared;
}

std::int64_t clamp_start(std::int64_t start, std::int64_t length, std::int64_t low, std::int64_t span) {
  // Too long to fit: its start stays on the area.
  const std::int64_t high = std::max(low, low + span - length);
  // std::clamp requires low <= high, which the max above ensures. For an area from 0 spanning
  // 1920, a length of 800 gives high = 1120, and a length of 2000 gives 0 instead of -80.
  return std::clamp(start, low, high);
}

}  // namespace

Session capture_window_layout(const platform::Shell& shell, std::string_view label,
                              const std::optional<Session>& previous, Session submitted) {
  const std::optional<platform::WindowGeometry> geometry = shell.geometry(label);
  const bool maximized = geometry && geometry->maximized;
  const bool minimized = geometry && geometry->minimized;

  if (maximized || minimized) {
    submitted.layout = previous ? previous->layout : std::nullopt;
    // The rectangle stays the one from before maximising, so a restored window has a normal size
    // to go back to. A window that counts as both maximised and minimised keeps its earlier flag.
    if (submitted.layout && !minimized) submitted.layout->maximized = true;
  }
  // A maximised window without an earlier layout also takes its live rectangle, which is better
  // than storing none. A minimised one is left out even then and ends up with no layout.
  if (!minimized && (!maximized || !submitted.layout) && geometry)
    submitted.layout = Layout{geometry->x, geometry->y, geometry->width, geometry->height, maximized};
  return submitted;
}

void apply_window_layout(platform::Shell& shell, std::string_view label, const SessionEpoch& restored) {
  if (!restored.session || !restored.session->layout) return;
  const Layout& layout = *restored.session->layout;
  if (layout.width < kMinimumWidth || layout.height < kMinimumHeight) return;

  (void)shell.set_size(label, layout.width, layout.height);
  // The first monitor that shows the strip is enough, as the position is the same for all of them.
  // If none does, say after a screen was unplugged, the size is kept but the window stays where it
  // was created.
  for (const auto& monitor : shell.monitors()) {
    if (!top_strip_on(layout, monitor)) continue;
    (void)shell.set_position(label, layout.x, layout.y);
    break;
  }
  // Comes after size and position, so that the normal rectangle is set before the window is
  // maximised.
  if (layout.maximized) (void)shell.maximize(label);
}

std::pair<std::int32_t, std::int32_t> keep_title_bar_on_screen(const std::vector<platform::Monitor>& monitors,
                                                               std::int32_t x, std::int32_t y, std::uint32_t width,
                                                               std::uint32_t title_height) {
  if (monitors.empty()) return {x, y};
  const platform::Monitor* chosen = nullptr;
  std::int64_t best_shared = 0;
  // Starting from infinity lets the first monitor without overlap win its comparison, and one with
  // overlap beats a shared area of 0. With at least one monitor, `chosen` is therefore set when
  // the loop ends.
  double best_gap = std::numeric_limits<double>::infinity();
  for (const auto& monitor : monitors) {
    const platform::ScreenArea area = work_area_of(monitor);
    // The bar's height in pixels depends on the monitor's scale: 39 logical pixels at 1.5 are
    // 58.5, rounded to 59.
    const auto bar_height = static_cast<std::int64_t>(std::llround(title_height * monitor.scale));
    const std::int64_t dx = separation(x, width, area.x, area.width);
    const std::int64_t dy = separation(y, bar_height, area.y, area.height);
    if (dx < 0 && dy < 0) {
      // Both values are negative here, so their product is the shared area as a positive number.
      // Once one monitor shares any, gaps are no longer looked at, and an earlier choice by gap is
      // replaced.
      if (dx * dy > best_shared) {
        best_shared = dx * dy;
        chosen = &monitor;
      }
    } else if (best_shared == 0) {
      // An axis on which the ranges overlap counts as 0. A bar 30 pixels off to the side and 40
      // below is 50 away.
      const double gap = std::hypot(static_cast<double>(std::max<std::int64_t>(dx, 0)),
                                    static_cast<double>(std::max<std::int64_t>(dy, 0)));
      if (gap < best_gap) {
        best_gap = gap;
        chosen = &monitor;
      }
    }
  }
  const platform::ScreenArea area = work_area_of(*chosen);
  const auto bar_height = static_cast<std::int64_t>(std::llround(title_height * chosen->scale));
  // Only the bar is fitted vertically, so the rest of the window may reach below the work area. On
  // an area from 0 to 1920, a window 800 wide at x = 1500 moves to 1120.
  return {static_cast<std::int32_t>(clamp_start(x, width, area.x, area.width)),
          static_cast<std::int32_t>(clamp_start(y, bar_height, area.y, area.height))};
}

}  // namespace quorvane
