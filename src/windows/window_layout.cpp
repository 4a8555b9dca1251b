#include "windows/window_layout.hpp"

#include <cstdint>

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
  return x + width > mx && mx + mw > x && y + kTopStrip > my && my + mh > y;
}

}  // namespace

Session capture_window_layout(const platform::Shell& shell, std::string_view label,
                              const std::optional<Session>& previous, Session submitted) {
  const std::optional<platform::WindowGeometry> geometry = shell.geometry(label);
  const bool maximized = geometry && geometry->maximized;
  const bool minimized = geometry && geometry->minimized;

  if (maximized || minimized) {
    submitted.layout = previous ? previous->layout : std::nullopt;
    if (submitted.layout && !minimized) submitted.layout->maximized = true;
  }
  if (!minimized && (!maximized || !submitted.layout) && geometry)
    submitted.layout = Layout{geometry->x, geometry->y, geometry->width, geometry->height, maximized};
  return submitted;
}

void apply_window_layout(platform::Shell& shell, std::string_view label, const SessionEpoch& restored) {
  if (!restored.session || !restored.session->layout) return;
  const Layout& layout = *restored.session->layout;
  if (layout.width < kMinimumWidth || layout.height < kMinimumHeight) return;

  (void)shell.set_size(label, layout.width, layout.height);
  for (const auto& monitor : shell.monitors()) {
    if (!top_strip_on(layout, monitor)) continue;
    (void)shell.set_position(label, layout.x, layout.y);
    break;
  }
  if (layout.maximized) (void)shell.maximize(label);
}

}  // namespace quorvane
