#include "kesti-plugin-frame/src/lib.hpp"

#include <atomic>
#include <mutex>
#include <optional>

namespace kesti_frame {
namespace {

// Plain atomics and set-once colour cells: read from any thread without a lock
// that could be held across a window call.
std::atomic<std::uint32_t> g_titlebar_height{32};
std::atomic<std::uint32_t> g_button_width{46};
std::atomic<bool> g_auto_inject{false};
std::atomic<bool> g_snap_overlay{true};

struct ColourCells {
  std::mutex mutex;
  std::optional<std::string> close_hover_bg;
  std::optional<std::string> button_hover_bg_light;
  std::optional<std::string> button_hover_bg_dark;
};

ColourCells& colours() {
  static ColourCells cells;
  return cells;
}

void offer(std::optional<std::string>& cell, std::string value) {
  if (!cell) cell = std::move(value);
}

}  // namespace

FrameConfig default_frame_config() { return FrameConfig{}; }

void frame_plugin_init(FrameConfig config) {
  g_titlebar_height.store(config.titlebar_height);
  g_button_width.store(config.button_width);
  g_auto_inject.store(config.auto_inject);
  g_snap_overlay.store(config.snap_overlay);
  auto& cells = colours();
  std::lock_guard lock(cells.mutex);
  offer(cells.close_hover_bg, std::move(config.close_hover_bg));
  offer(cells.button_hover_bg_light, std::move(config.button_hover_bg_light));
  offer(cells.button_hover_bg_dark, std::move(config.button_hover_bg_dark));
}

FrameConfig frame_config() {
  FrameConfig config;
  config.titlebar_height = g_titlebar_height.load();
  config.button_width = g_button_width.load();
  config.auto_inject = g_auto_inject.load();
  config.snap_overlay = g_snap_overlay.load();
  auto& cells = colours();
  std::lock_guard lock(cells.mutex);
  if (cells.close_hover_bg) config.close_hover_bg = *cells.close_hover_bg;
  if (cells.button_hover_bg_light) config.button_hover_bg_light = *cells.button_hover_bg_light;
  if (cells.button_hover_bg_dark) config.button_hover_bg_dark = *cells.button_hover_bg_dark;
  return config;
}

std::expected<void, std::string> install_frame_titlebar(quorvane::platform::Shell& shell, std::string_view label,
                                                        std::uint32_t /*height*/) {
  if (auto r = shell.set_decorations(label, false); !r) return std::unexpected(std::move(r.error()));
  return {};
}

}  // namespace kesti_frame
