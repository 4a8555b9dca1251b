/*
 * Opens a further window in three steps: register it and occupy the operation slot under the hub's
 * lock, build it on the main thread without the lock, then lock again to free the slot. The
 * occupied slot makes require_idle refuse other operations during the build.
 */
#include "windows/new_window.hpp"

#include <utility>

#include "kesti-plugin-frame/src/lib.hpp"
#include "platform/shell.hpp"
#include "windows/window_list.hpp"

namespace quorvane {
namespace {

constexpr std::uint32_t kTitleBarHeight = 39;

}  // namespace

std::expected<void, std::string> create_hub_window(platform::Shell& shell, const platform::WindowConfig& first_window,
                                                   std::string_view label) {
  platform::WindowConfig config = first_window;
  config.label = std::string(label);
  config.title = "Quorvane";
  // The copied position is cleared so that the new window is not pinned to the first one's
  // coordinates.
  config.x.reset();
  config.y.reset();
  return shell.run_on_main([&]() -> std::expected<void, std::string> {
    if (auto built = shell.create_window(config); !built) return built;
    // If the title bar fails, the window is destroyed again, so the caller can drop its entry.
    if (auto installed = kesti_frame::install_frame_titlebar(shell, label, kTitleBarHeight); !installed) {
      (void)shell.destroy(label);
      return std::unexpected(installed.error().text());
    }
    (void)shell.emit_to(label, "frame-page-load", nullptr);
    return {};
  });
}

std::expected<std::string, std::string> new_window(platform::Shell& shell, Hub& hub,
                                                   const platform::WindowConfig& first_window) {
  auto registered = hub.with([](HubState& state) -> std::expected<std::string, std::string> {
    if (auto idle = require_idle(state); !idle) return std::unexpected(std::move(idle.error()));
    // The number is not given back on failure: if window 2 cannot be built, the next attempt is
    // window 3.
    const std::uint64_t number = state.issue_window_number();
    std::string label = format_quorvane_name(number);
    state.windows.insert_or_assign(label, new_window_entry(number));
    state.operation = HubCreatingWindow{};
    return label;
  });
  if (!registered) return registered;
  const std::string& label = *registered;

  auto built = create_hub_window(shell, first_window, label);
  auto released = hub.with([&](HubState& state) {
    // The slot is freed whether or not the build worked; otherwise every later require_idle would
    // fail. A failed build also takes its entry back out.
    if (!built) state.windows.erase(label);
    state.operation = HubIdle{};
  });
  if (!released) return std::unexpected(std::move(released.error()));
  // Runs before the build error is returned, so the list is sent after a failure too.
  broadcast_window_list(shell, hub);
  if (!built) return std::unexpected(std::move(built.error()));
  return registered;
}

}  // namespace quorvane
