/*
 * Decides which of the shell's operations a page may call and which addresses may be opened. A
 * table of families is expanded once into sorted keys; a page call passes only when its origin,
 * its key and its window label are all accepted. The address check is separate and looks at the
 * address alone, so a granted open_url key says nothing about the target. Labels and addresses
 * both go through the same glob matcher, and whatever is not listed is refused.
 */
#include "app/permissions.hpp"

#include <algorithm>

#include "core/identity.hpp"

namespace quorvane {

namespace {

struct Family {
  const char* name;
  std::vector<const char*> operations;
};

std::vector<std::string> build_granted() {
  const std::vector<Family> families = {
      {"app",
       {"version", "name", "kesti_version", "identifier", "bundle_type", "register_listener", "remove_listener",
        "supports_multiple_windows"}},
      {"event", {"listen", "unlisten", "emit", "emit_to"}},
      {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
      {"menu",
       {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup", "create_default",
        "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled", "set_enabled", "set_accelerator",
        "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon"}},
      {"path", {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}},
      {"resources", {"close"}},
      {"tray",
       {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
        "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template", "set_show_menu_on_left_click"}},
      {"webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
      {"window",
       {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
        "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
        "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "title", "current_monitor",
        "primary_monitor", "monitor_from_point", "available_monitors", "cursor_position", "theme",
        "is_always_on_top", "activity_name", "scene_identifier", "internal_toggle_maximize", "close", "destroy",
        "minimize", "set_theme", "set_title", "start_dragging", "toggle_maximize"}},
      {"opener", {"open_url"}},
  };
  std::vector<std::string> keys;
  for (const auto& f : families)
    for (const char* op : f.operations) keys.push_back(std::string("plugin:") + f.name + "|" + op);
  // The binary search in page_operation_allowed relies on this order; because of it, rows may be
  // added to the table anywhere.
  std::ranges::sort(keys);
  return keys;
}

}  // namespace

const Capability& main_window_capability() {
  static const Capability capability{"main-window", {kMainLabel, "quorvane-*"}, true};
  return capability;
}

const std::vector<std::string>& granted_operations() {
  static const std::vector<std::string> keys = build_granted();
  return keys;
}

const std::vector<std::string>& open_url_scope() {
  static const std::vector<std::string> scope{"http://*", "https://*", "mailto:*", "tel:*"};
  return scope;
}

// The pattern must cover the whole text, and a star may stand for nothing: "quorvane-*" accepts
// "quorvane-2" and also "quorvane-", but not "my-quorvane-2".
bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative match with backtracking to the last "*".
  size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    // Tested before the literal comparison, so a star in the pattern stays a wildcard even where
    // the text itself holds a star.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // The last star takes one more character and matching resumes behind it. With "*ab" on
      // "aab", the "b" fails at index 1, the star then swallows the first "a", and "ab" fits the
      // rest.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool page_operation_allowed(std::string_view key, std::string_view window_label, bool local_origin) {
  const Capability& capability = main_window_capability();
  if (capability.local_only && !local_origin) return false;
  // The key must equal a granted one exactly, as in "plugin:opener|open_url"; no patterns apply
  // here.
  if (!std::ranges::binary_search(granted_operations(), key)) return false;
  return std::ranges::any_of(capability.windows, [&](const std::string& p) { return glob_match(p, window_label); });
}

bool open_url_allowed(std::string_view url) {
  return std::ranges::any_of(open_url_scope(), [&](const std::string& p) { return glob_match(p, url); });
}

}  // namespace quorvane
