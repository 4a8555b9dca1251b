/*
 * Carries one window's settings as plain data, with no checks and no logic. A default-constructed
 * record describes a visible, decorated, resizable window of 800 by 600, and code that fills it
 * sets just what differs.
 */
#pragma once

#include <optional>
#include <string>

#include "core/identity.hpp"

namespace quorvane::platform {

// The shell's window record, field by field in the shell's order. Sizes and
// positions are logical pixels. An empty optional means "not set": the shell's
// own behaviour applies.
struct WindowConfig {
  // The struct is an aggregate, so initialisers by position or by name depend on the declaration
  // order: moving or inserting a field can break them or shift their values.
  std::string label = kMainLabel;
  bool create = true;
  std::string url = "index.html";
  std::optional<std::string> user_agent;
  bool drag_drop_enabled = true;
  bool center = false;
  // Each coordinate is optional on its own, so one can be set without the other, or beside
  // `center`; the record doesn't settle such a conflict.
  std::optional<double> x;
  std::optional<double> y;
  double width = 800;
  double height = 600;
  // Nothing ties these limits to each other or to the size: a min_width of 900 beside the default
  // width of 800 is accepted here.
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  // Three states: unset is not the same as an explicit false.
  std::optional<bool> prevent_overflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  // An empty title is a value here, not "not set".
  std::string title = "";
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  std::optional<std::string> window_classname;
  bool no_redirection_bitmap = false;
  std::optional<std::string> theme;
  // Plain text rather than an enum, so a misspelt style compiles and is kept as it is.
  std::string title_bar_style = "visible";
  std::optional<std::string> traffic_light_position;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> additional_browser_args;
  bool shadow = true;
  std::optional<std::string> window_effects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<std::string> proxy_url;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  std::optional<bool> devtools;
  std::optional<std::string> background_color;
  std::optional<std::string> background_throttling;
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  bool disable_input_accessory_view = false;
  std::optional<std::string> data_directory;
  std::optional<std::string> data_store_identifier;
  std::string scroll_bar_style = "default";
  bool limit_navigations_to_app_bound_domains = false;
  std::optional<std::string> activity_name;
  std::optional<std::string> created_by_activity_name;
  std::optional<std::string> requested_by_scene_identifier;
  bool general_autofill_enabled = true;
  // Not part of the configuration: a script run in the main frame before the page's own.
  std::optional<std::string> initialization_script;
};

}  // namespace quorvane::platform
