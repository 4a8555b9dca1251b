#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// One Notepad tab as its tab-state file restores it.
struct TabStateRecord {
  std::uint64_t sequence = 0;
  std::optional<std::string> path;  // present exactly when the tab was saved to a file
  std::string text;                 // UTF-8, after every edit chunk
  bool modified = false;

  bool operator==(const TabStateRecord&) const = default;
};

inline constexpr std::size_t max_tab_state_bytes = 32'000'000;

// Pure function of one tab-state file's bytes; the failure text is the one
// the import reports for the tab.
std::expected<TabStateRecord, std::string> parse_tab_state(std::string_view bytes);

}  // namespace quorvane
