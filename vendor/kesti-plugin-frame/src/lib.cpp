/*
 * Keeps the title-bar settings for the whole process and puts caption buttons and the snap overlay
 * on pages as they load. The plug-in's page-load hook sends "frame-page-load" to the window and,
 * with auto-injection on, also queues the script itself. Windows set up through
 * install_frame_titlebar react to that event instead, with buttons chosen from their abilities.
 * The settings are shared by both roads and may be read before frame_plugin_init, when they hold
 * the defaults.
 */
#include "kesti-plugin-frame/src/lib.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

#include "kesti-plugin-frame/src/snap.hpp"
#include "kesti-plugin-frame/src/titlebar_scripts.hpp"

namespace kesti_frame {

using quorvane::platform::Shell;

namespace {

// Plain atomics and set-once colour cells: read from any thread without a lock
// that could be held across a window call.
std::atomic<std::uint32_t> g_titlebar_height{32};
std::atomic<std::uint32_t> g_button_width{46};
std::atomic<bool> g_auto_inject{false};
std::atomic<bool> g_snap_overlay{true};

// The mutex guards all three cells. An empty cell means no configuration has been stored yet,
// which differs from a stored empty string.
struct ColourCells {
  std::mutex mutex;
  std::optional<std::string> close_hover_bg;
  std::optional<std::string> button_hover_bg_light;
  std::optional<std::string> button_hover_bg_dark;
};

// A function-local static is built on first use, and the language makes that first use
// thread-safe.
ColourCells& colours() {
  static ColourCells cells;
  return cells;
}

// The first value wins, even if a later one differs. The caller must hold the cells' mutex.
void offer(std::optional<std::string>& cell, std::string value) {
  if (!cell) cell = std::move(value);
}

// Each setting is stored on its own, so a reader on another thread can see the new height with the
// old width for a moment.
void store_config(FrameConfig config) {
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

// Auto-injection's road: the script with all three buttons, the overlay at index 1.
void frame_script_task(Shell& shell, const std::string& label, std::uint32_t height, std::uint32_t width, bool snap) {
  (void)shell.eval(label, build_titlebar_scripts(height));
  if (snap) (void)schedule_snap_overlay_webview(shell, label, height, width, 1);
}

void frame_page_load_hook(Shell& shell, std::string_view label) {
  (void)shell.emit_to(label, kFramePageLoad, nullptr);
  // The event above is sent even with auto-injection off, because windows with an installed title
  // bar depend on it.
  if (!frame_auto_inject()) return;
  // The task runs later, so it owns a copy of the label, whose view may be gone by then, and
  // settings as they were at page load. The shell is held by reference and must outlive the task.
  shell.post_to_main([&shell, target = std::string(label), height = frame_titlebar_height(),
                      width = frame_button_width(), snap = snap_overlay_enabled()] {
    frame_script_task(shell, target, height, width, snap);
  });
}

// Runs on the main thread for each "frame-page-load" its window receives.
void frame_page_load_listener(Shell& shell, const std::string& label, std::uint32_t height,
                              quorvane::platform::ListenerId listener) {
  auto buttons = caption_buttons(shell, label);
  bool has_close = std::ranges::find(buttons, "close") != buttons.end();
  // Index 1 steps past the close button; without one the index is 0.
  std::uint32_t index = has_close ? 1 : 0;
  (void)shell.eval(label, build_titlebar_scripts(height, buttons));
  // The height was fixed when the title bar was installed, whereas the width and the overlay
  // switch are read anew at each page load.
  if (snap_overlay_enabled()) (void)schedule_snap_overlay_window(shell, label, height, frame_button_width(), index);
  // On a close request: the overlay goes, and so does the listener that made this handler.
  (void)shell.add_window_event_handler(label, [&shell, label, listener](const quorvane::platform::WindowEvent& event) {
    if (event.kind != quorvane::platform::WindowEventKind::close_requested) return;
    (void)schedule_snap_overlay_removal(shell, label);
    // The listener's id was handed down from the event, which lets this handler end the listening
    // that led to it.
    shell.unlisten_window(listener);
  });
}

}  // namespace

FrameConfig default_frame_config() { return FrameConfig{}; }

quorvane::platform::ShellPlugin frame_plugin_init(FrameConfig config) {
  store_config(std::move(config));
  quorvane::platform::ShellPlugin plugin;
  plugin.name = kPluginName;
  plugin.on_page_load = frame_page_load_hook;
  return plugin;
}

std::uint32_t frame_titlebar_height() { return g_titlebar_height.load(); }
std::uint32_t frame_button_width() { return g_button_width.load(); }
bool frame_auto_inject() { return g_auto_inject.load(); }
bool snap_overlay_enabled() { return g_snap_overlay.load(); }

// Returns a copy, so the caller holds nothing that the lock protects. A cell not yet set falls
// back to the default in FrameConfig.
std::string frame_colour(FrameColour which) {
  auto& cells = colours();
  std::lock_guard lock(cells.mutex);
  FrameConfig defaults;
  switch (which) {
    case FrameColour::close_hover:
      return cells.close_hover_bg.value_or(defaults.close_hover_bg);
    case FrameColour::hover_light:
      return cells.button_hover_bg_light.value_or(defaults.button_hover_bg_light);
    case FrameColour::hover_dark:
      return cells.button_hover_bg_dark.value_or(defaults.button_hover_bg_dark);
  }
  // Reached only by a value outside the enumerators.
  return {};
}

std::vector<std::string> caption_buttons(Shell& shell, std::string_view label) {
  std::vector<std::string> buttons;
  auto abilities = shell.window_abilities(label);
  if (!abilities) return buttons;
  if (abilities->minimizable) buttons.emplace_back("minimize");
  // Maximising also needs a resizable window: one that is minimizable, maximizable and closable
  // but of fixed size gets only "minimize" and "close".
  if (abilities->maximizable && abilities->resizable) buttons.emplace_back("maximize");
  if (abilities->closable) buttons.emplace_back("close");
  return buttons;
}

std::expected<void, FrameError> install_frame_titlebar(Shell& shell, std::string_view label, std::uint32_t height) {
  // Decorations go first, so a failure returns before any listener is registered.
  if (auto r = shell.set_decorations(label, false); !r) return std::unexpected(frame_error_from(std::move(r.error())));
  // Every call adds a listener; those of earlier calls stay.
  (void)shell.listen_window(label, kFramePageLoad,
                           [&shell, target = std::string(label), height](const quorvane::platform::HostEvent& event) {
                             frame_page_load_listener(shell, target, height, event.id);
                           });
  return {};
}

}  // namespace kesti_frame
