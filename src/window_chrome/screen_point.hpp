#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace quorvane {

// A pointer coordinate as a 32-bit screen coordinate: truncated toward zero,
// clamped to the 32-bit range, 0 when it is not a number.
inline std::int32_t to_screen_coordinate(double value) {
  if (std::isnan(value)) return 0;
  constexpr double low = std::numeric_limits<std::int32_t>::min(), high = std::numeric_limits<std::int32_t>::max();
  if (value <= low) return std::numeric_limits<std::int32_t>::min();
  if (value >= high) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::trunc(value));
}

}  // namespace quorvane
