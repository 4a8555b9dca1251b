#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "kesti-plugin-frame/src/error.hpp"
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
inline constexpr const char* kFramePageLoad = "frame-page-load";

FrameConfig default_frame_config();

// Stores the configuration process-wide and builds the plug-in for the shell.
// Height, width and switches are overwritten by a later call; the colours keep
// their first value.
quorvane::platform::ShellPlugin frame_plugin_init(FrameConfig config);

// The stored values (the defaults before frame_plugin_init); any thread, no lock.
std::uint32_t frame_titlebar_height();
std::uint32_t frame_button_width();
bool frame_auto_inject();
bool snap_overlay_enabled();
enum class FrameColour { close_hover, hover_light, hover_dark };
std::string frame_colour(FrameColour which);

// Turns the window's native decorations off and registers the listener that
// decorates its page on every "frame-page-load". Fails only with the shell's
// text when the decorations request fails.
std::expected<void, FrameError> install_frame_titlebar(quorvane::platform::Shell& shell, std::string_view label,
                                                       std::uint32_t height);

// The caption buttons the window gets, from its abilities; a failed query counts as "no".
std::vector<std::string> caption_buttons(quorvane::platform::Shell& shell, std::string_view label);

}  // namespace kesti_frame
