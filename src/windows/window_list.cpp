/*
 * Builds the list of windows and their tabs from the hub's state and hands it to a caller or posts
 * it to the pages. Both routes use the same collecting function under the hub lock, so they agree
 * on content and order.
 */
#include "windows/window_list.hpp"

#include <algorithm>

#include "platform/shell.hpp"

namespace quorvane {

std::vector<WindowSummary> collect_window_summaries(const HubState& state) {
  std::vector<WindowSummary> summaries;
  summaries.reserve(state.windows.size());
  for (const auto& [label, entry] : state.windows) {
    WindowSummary summary{.label = label, .number = entry.number};
    // A report that is present but empty still wins over the snapshot: the page has said that it
    // shows no tabs.
    if (entry.tabs) {
      summary.tabs = *entry.tabs;
      summary.active_id = entry.active_id;
    } else if (entry.snapshot) {
      for (const auto& document : entry.snapshot->documents) summary.tabs.push_back({document.id, document.name});
      summary.active_id = entry.snapshot->active_id;
    }
    summaries.push_back(std::move(summary));
  }
  // Windows with equal numbers keep the order in which the map gave them.
  std::ranges::stable_sort(summaries, {}, &WindowSummary::number);
  return summaries;
}

void broadcast_window_list(platform::Shell& shell, Hub& hub) {
  (void)hub.with([&](HubState& state) {
    std::string text;
    serialize_window_summaries(text, collect_window_summaries(state));
    shell.emit_text_all("quorvane-windows", std::move(text));
  });
}

std::expected<std::vector<WindowSummary>, std::string> list_windows(Hub& hub) {
  return hub.with([](HubState& state) { return collect_window_summaries(state); });
}

}  // namespace quorvane
