#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/shell.hpp"
#include "platform/shell_resources.hpp"

namespace quorvane::platform {

struct ShellIdentity {
  std::string name;
  std::string version;
  std::string identifier;
};

// Decides whether a page may call one of the shell's own operations
// ("plugin:<family>|<operation>"), by the calling window and the page's origin.
using OperationGate = std::function<bool(std::string_view key, std::string_view window_label, bool local_origin)>;
// Decides whether open_url may open an address.
using UrlGate = std::function<bool(std::string_view url)>;

// Routes an invocation: the shell's own operations (checked by the gates) here,
// every other name to the command handler; a name nobody handles is rejected
// with "Command <name> not found". Answers exactly once. Images and menus the
// page makes are kept in `resources` under the calling window.
void route_invocation(Shell& shell, ShellResources& resources, const ShellIdentity& identity, const OperationGate& gate,
                      const UrlGate& url_gate,
                      const std::function<bool(Invocation&)>& command_handler, Invocation& invocation);

}  // namespace quorvane::platform
