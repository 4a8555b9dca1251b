#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// One Notepad window's tabs, in tab order, as keys.
struct WindowStateRecord {
  std::uint64_t sequence = 0;
  std::vector<std::string> keys;

  bool operator==(const WindowStateRecord&) const = default;
};

inline constexpr std::size_t max_window_state_bytes = 4'000'000;
inline constexpr std::uint64_t max_window_tabs = 10'000;

// The 16 bytes of a tab's GUID as its lower-case key, the name of its
// tab-state files (mixed-endian, as Windows prints GUIDs).
std::string tab_key_from_guid(std::string_view guid_bytes);

std::expected<WindowStateRecord, std::string> parse_window_state(std::string_view bytes);

}  // namespace quorvane
