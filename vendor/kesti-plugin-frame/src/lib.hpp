#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/shell.hpp"

namespace kesti_frame {

// The title-bar plug-in's configuration, fields in its order.
struct FrameConfig {
  std::string close_hover_bg = "rgba(196,43,28,1)";
  std::string button_hover_bg_light = "rgba(0,0,0,0.1)";
  std::string button_hover_bg_dark = "rgba(255,255,255,0.1)";
  std::uint32_t titlebar_height = 32;  // CSS pixels
  std::uint32_t button_width = 46;     // CSS pixels
  bool auto_inject = false;
  bool snap_overlay = true;
};

inline constexpr const char* kPluginName = "frame";

FrameConfig default_frame_config();

// Stores the configuration process-wide, once at start-up. Height, width and
// switches are overwritten by a later call; the colours keep their first value.
void frame_plugin_init(FrameConfig config);

// The stored configuration (the defaults before frame_plugin_init).
FrameConfig frame_config();

// Turns the window's native decorations off; the shell's error text on failure.
std::expected<void, std::string> install_frame_titlebar(quorvane::platform::Shell& shell, std::string_view label,
                                                        std::uint32_t height);

}  // namespace kesti_frame
