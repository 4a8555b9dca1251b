#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// The one capability of the application windows: which of the shell's own
// operations ("plugin:<family>|<operation>") their pages may call.
struct Capability {
  std::string identifier;
  std::vector<std::string> windows;  // glob patterns, "*" matching any run
  bool local_only = true;
};

const Capability& main_window_capability();
// Every granted operation key, sorted.
const std::vector<std::string>& granted_operations();
// The address patterns open_url may open.
const std::vector<std::string>& open_url_scope();

bool glob_match(std::string_view pattern, std::string_view text);
bool page_operation_allowed(std::string_view key, std::string_view window_label, bool local_origin);
bool open_url_allowed(std::string_view url);

}  // namespace quorvane
