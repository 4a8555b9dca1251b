/*
 * Routes tab requests to the pages and asks windows one at a time to close. Each command checks or
 * changes the hub state under its lock, then releases it before turning to the shell. Activating
 * and closing a tab share one lookup and one way of raising the window. The two exit requests set
 * the same pair of flags, which `advance_exit_step` reads afresh on each call to choose the next
 * window.
 */
#include "windows/tab_routing.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/shell.hpp"
#include "windows/window_list.hpp"

namespace quorvane {
namespace {

constexpr const char* kWindowClosedText = "Window closed";
constexpr const char* kTabClosedText = "This tab has closed.";
constexpr const char* kWindowGoneText = "This window has closed.";

std::expected<void, std::string> shell_step(const platform::ShellResult& result) {
  if (!result) return std::unexpected(result.error());
  return {};
}

// Steps shared by activate and close: the slot is idle, the hub lists the tab
// in that window, and the shell still has the window.
std::expected<void, std::string> locate_tab(const platform::Shell& shell, Hub& hub, std::string_view label,
                                            std::string_view id) {
  // A slot that is not idle refuses the request before the tab is looked up. A missing window and
  // a missing tab give the same error.
  auto found = hub.with([&](HubState& state) -> std::expected<void, std::string> {
    if (auto idle = require_idle(state); !idle) return idle;
    const auto summaries = collect_window_summaries(state);
    auto window = std::ranges::find(summaries, label, &WindowSummary::label);
    if (window == summaries.end() || std::ranges::find(window->tabs, id, &TabInfo::id) == window->tabs.end())
      return std::unexpected(std::string(kTabClosedText));
    return {};
  });
  if (!found) return found;
  // Asked after the lock is released, since the shell may wait for the main thread, which runs
  // commands that take this lock.
  if (!shell.has_window(label)) return std::unexpected(std::string(kWindowGoneText));
  return {};
}

// A window that cannot be unminimized is not focused; the first error is returned.
std::expected<void, std::string> raise(platform::Shell& shell, std::string_view label) {
  if (auto r = shell_step(shell.unminimize(label)); !r) return r;
  return shell_step(shell.set_focus(label));
}

std::expected<void, std::string> start_walk(platform::Shell& shell, Hub& hub, bool close_all) {
  auto started = hub.with([&](HubState& state) -> std::expected<void, std::string> {
    if (auto idle = require_idle(state); !idle) return idle;
    // A second request during a walk replaces its kind: an exit request after a close-all request
    // leaves `close_all` false. The flags stay set even if the first step fails.
    state.exit_requested = true;
    state.close_all = close_all;
    return {};
  });
  if (!started) return started;
  return advance_exit_step(shell, hub);
}

}  // namespace

std::expected<void, std::string> update_window_tabs(platform::Shell& shell, Hub& hub, std::string_view caller,
                                                    std::vector<TabInfo> tabs, std::string active_id) {
  auto stored = hub.with([&](HubState& state) -> std::expected<void, std::string> {
    auto it = state.windows.find(caller);
    if (it == state.windows.end()) return std::unexpected(std::string(kWindowClosedText));
    // An empty list still counts as a report, unlike the unset value a transfer leaves behind.
    it->second.tabs = std::move(tabs);
    it->second.active_id = std::move(active_id);
    return {};
  });
  if (!stored) return stored;
  broadcast_window_list(shell, hub);
  return {};
}

std::expected<void, std::string> activate_tab(platform::Shell& shell, Hub& hub, std::string_view label,
                                              std::string_view id) {
  if (auto found = locate_tab(shell, hub, label, id); !found) return found;
  // Sent before raising, so the pages have been told even when the raise fails.
  shell.emit_all("quorvane-activate-tab", platform::Json(std::string(id)));
  return raise(shell, label);
}

std::expected<void, std::string> request_tab_close(platform::Shell& shell, Hub& hub, std::string_view label,
                                                   std::string_view id) {
  if (auto found = locate_tab(shell, hub, label, id); !found) return found;
  if (auto raised = raise(shell, label); !raised) return raised;
  shell.emit_all("quorvane-close-tab", platform::Json(std::string(id)));
  return {};
}

std::expected<void, std::string> request_exit(platform::Shell& shell, Hub& hub) {
  return start_walk(shell, hub, false);
}

std::expected<void, std::string> request_close_all_tabs(platform::Shell& shell, Hub& hub) {
  return start_walk(shell, hub, true);
}

std::expected<void, std::string> cancel_exit(Hub& hub) {
  // Events already sent are not recalled; later steps find the flag cleared and do nothing.
  return hub.with([](HubState& state) { state.exit_requested = false; });
}

std::expected<void, std::string> advance_exit_step(platform::Shell& shell, Hub& hub) {
  struct Walk {
    std::vector<std::string> labels;  // byte order
    bool close_all = false;
  };
  auto walk = hub.with([](HubState& state) -> std::optional<Walk> {
    if (!state.exit_requested || state.windows.empty()) return std::nullopt;
    Walk w{.close_all = state.close_all};
    // Labels are copied so the shell can be asked without the lock. Byte order puts "main" before
    // "quorvane-10", and that before "quorvane-2".
    for (const auto& [label, entry] : state.windows) w.labels.push_back(label);
    return w;
  });
  if (!walk) return std::unexpected(std::move(walk.error()));
  if (!*walk) return {};
  // A window destroyed outside the close protocol is skipped: it cannot answer.
  auto open = std::ranges::find_if((*walk)->labels, [&](const std::string& label) { return shell.has_window(label); });
  if (open == (*walk)->labels.end()) return {};
  // One window is asked per call, with no loop here. While that window stays open and registered,
  // the next step picks it again unless a label sorting earlier has opened.
  return shell_step(shell.emit_to(*open, (*walk)->close_all ? "quorvane-close-all-tabs" : "quorvane-exit-step", nullptr));
}

}  // namespace quorvane
