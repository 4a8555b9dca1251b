#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "platform/shell.hpp"
#include "window_chrome/tab_preview_state.hpp"

namespace quorvane {

// `window.__QUORVANE_DRAG_PREVIEW__={title:"…",dark:…};` with the title's first
// 100 characters as a JSON string.
std::string tab_preview_script(std::string_view title, bool dark);

// The preview's top-left corner for a pointer position: 14 right of and 18
// below it, in 32-bit screen coordinates (saturating at the range's ends).
std::pair<std::int32_t, std::int32_t> preview_point(double x, double y);

// The preview window's record: borderless, transparent, on top, never focused, off the taskbar.
platform::WindowConfig tab_preview_window(std::string initialization_script);

// Replaces any preview with one for `owner` that follows the pointer. Runs as a
// task; every window request goes to the main thread.
std::expected<void, std::string> start_tab_preview(platform::Shell& shell, TabPreviewState& state,
                                                   const std::string& owner, std::string_view title, bool dark);

// The follower thread's body: moves the preview after the pointer every 30 ms until the flag clears.
void follow_tab_preview(std::shared_ptr<std::atomic<bool>> running, platform::Shell& shell,
                        platform::NativeWindow window);

}  // namespace quorvane
