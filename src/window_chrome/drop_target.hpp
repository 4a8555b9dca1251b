#pragma once

#include <expected>
#include <optional>
#include <string>

#include "platform/shell.hpp"

namespace quorvane {

// Where a dragged tab was let go, keys in this order.
struct DropTarget {
  std::optional<std::string> target;
  double x = 0;  // logical pixels from the target's outer left edge
  bool title_bar = false;
  bool outside = true;
  double screen_x = 0;
  double screen_y = 0;
  bool operator==(const DropTarget&) const = default;
};

void serialize_drop_target(std::string& out, const DropTarget& target);

// The band of the tab strip, and the caption buttons at its right end, in logical pixels.
inline constexpr double kTitleBarBand = 40;
inline constexpr double kCaptionButtonsWidth = 138;

// The program's window under the pointer, the tab preview looked through (main thread).
std::expected<DropTarget, std::string> tab_drop_target(platform::Shell& shell);

}  // namespace quorvane
