/*
 * Shows a small preview window beside the pointer while a tab is dragged. A start swaps a fresh
 * run flag into the shared record, builds the window hidden on the main thread, then places and
 * shows it and hands a follower thread to the state. Record, thread and posted moves share that
 * flag as their stop signal. Since successive previews use one label, the native window value
 * tells this run's window from a later one.
 */
#include "window_chrome/tab_preview.hpp"

#include <chrono>
#include <limits>
#include <thread>

#include "core/unicode_text.hpp"
#include "window_chrome/screen_point.hpp"

namespace quorvane {

namespace {

constexpr std::size_t kTitleLimit = 100;  // Unicode scalar values

// Summing in 64 bits lets the result be tested before it is narrowed: 2147483640 plus 14 yields
// 2147483647 instead of overflowing. The upper end alone is tested because the offsets passed here
// are positive.
std::int32_t saturating_add(std::int32_t value, std::int32_t offset) {
  std::int64_t sum = static_cast<std::int64_t>(value) + offset;
  if (sum > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(sum);
}

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

std::string tab_preview_script(std::string_view title, bool dark) {
  std::string script = "window.__QUORVANE_DRAG_PREVIEW__={title:";
  // The title is cut before it is escaped, so the limit counts its own characters and an escape is
  // never split.
  append_json_string(script, first_scalars(title, kTitleLimit));
  script += dark ? ",dark:true};" : ",dark:false};";
  return script;
}

std::pair<std::int32_t, std::int32_t> preview_point(double x, double y) {
  return {saturating_add(to_screen_coordinate(x), 14), saturating_add(to_screen_coordinate(y), 18)};
}

platform::WindowConfig tab_preview_window(std::string initialization_script) {
  platform::WindowConfig config;
  config.label = kTabPreviewLabel;
  config.url = "index.html";
  config.initialization_script = std::move(initialization_script);
  config.title = "Quorvane tab preview";
  config.width = 260;
  config.height = 46;
  // Stays hidden until start_tab_preview has made it click-through and placed it.
  config.visible = false;
  config.transparent = true;
  config.decorations = false;
  config.always_on_top = true;
  config.focus = false;
  config.focusable = false;
  config.skip_taskbar = true;
  config.shadow = false;
  return config;
}

void follow_tab_preview(std::shared_ptr<std::atomic<bool>> running, platform::Shell& shell,
                        platform::NativeWindow window) {
  while (running->load()) {
    if (auto pointer = shell.pointer_position()) {
      auto [x, y] = preview_point(pointer->x, pointer->y);
      // Moves go to the main thread as posts; this thread never waits for it.
      shell.post_to_main([&shell, running, window, x, y] {
        // The stop may come between the post and its run, so the flag is read again on the main
        // thread.
        if (!running->load()) return;
        auto current = shell.native_window(kTabPreviewLabel);
        // The label may by now belong to a newer preview, which this follower must not move.
        if (current && *current == window) (void)shell.set_position(kTabPreviewLabel, x, y);
      });
    }
    // Also bounds the wait of whoever joins this thread: a cleared flag is noticed after about one
    // sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
}

std::expected<void, std::string> start_tab_preview(platform::Shell& shell, TabPreviewState& state,
                                                   const std::string& owner, std::string_view title, bool dark) {
  auto running = std::make_shared<std::atomic<bool>>(true);
  // Swapping the record and clearing the old flag under one lock leaves each start exactly one
  // predecessor to clean up. Window 0 marks the new preview as still being built.
  auto replaced = state.with([&](std::optional<TabPreview>& preview) {
    std::optional<TabPreview> old = std::exchange(preview, TabPreview{owner, running, 0});
    if (old && old->running) old->running->store(false);
    return old;
  });
  if (!replaced) return std::unexpected(std::move(replaced.error()));
  std::string script = tab_preview_script(title, dark);

  // The window work runs on the main thread; this task waits for it holding no lock.
  auto built = shell.run_on_main([&]() -> std::expected<platform::NativeWindow, std::string> {
    // The old window has to go first, because the new one takes the same label.
    if (*replaced) destroy_preview_window(shell, (*replaced)->window);
    if (shell.has_window(kTabPreviewLabel) && (!*replaced || (*replaced)->window == 0))
      (void)shell.destroy(kTabPreviewLabel);  // one that no record owns any more
    if (auto made = shell.create_window(tab_preview_window(script)); !made) return std::unexpected(made.error());
    return shell.native_window(kTabPreviewLabel);
  });
  if (!built) return std::unexpected(std::move(built.error()));
  const platform::NativeWindow window = *built;
  // The record learns its window, unless a stop or another start came meanwhile.
  (void)state.with([&](std::optional<TabPreview>& preview) {
    // Each start allocates its own flag, so comparing the pointers shows whether the record is
    // still this start's.
    if (preview && preview->running == running) preview->window = window;
  });

  auto shown = shell.run_on_main([&]() -> std::expected<void, std::string> {
    // A stop during the build found window 0 in the record and could destroy nothing, so the
    // window is removed here. That counts as success.
    if (!running->load()) {
      destroy_preview_window(shell, window);
      return {};
    }
    if (auto r = shell.set_ignore_cursor_events(kTabPreviewLabel, true); !r) return r;
    if (auto pointer = shell.pointer_position()) {
      auto [x, y] = preview_point(pointer->x, pointer->y);
      if (auto r = shell.set_position(kTabPreviewLabel, x, y); !r) return r;
    }
    return shell.show(kTabPreviewLabel);
  });
  if (!shown) return shown;
  if (!running->load()) return {};
  // std::thread copies its arguments, hence std::ref; the shell must outlive the follower.
  state.add_follower(running, std::thread(follow_tab_preview, running, std::ref(shell), window));
  return {};
}

}  // namespace quorvane
