#pragma once

#include <string>

namespace quorvane::platform {

// The page side of the shell's drag regions: a press on an element that itself
// carries "data-kesti-drag-region" moves the window once the pointer moves, and
// a double click on it maximises or restores the window. Children of a region
// (tabs, buttons) keep their own clicks.
const std::string& drag_region_script();

}  // namespace quorvane::platform
