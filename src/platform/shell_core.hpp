#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/shell.hpp"
#include "platform/shell_operations.hpp"

namespace quorvane::platform {

// The event a page listens for to decide about its own window's close request.
inline constexpr const char* kCloseRequestedEvent = "kesti://close-requested";
inline constexpr const char* kNotAnInvocation = "The message from the page is not an invocation.";
// A message whose text is not valid UTF-8 or escapes half of a surrogate pair.
inline constexpr const char* kNotUnicode = "The message from the page holds text that is not valid Unicode.";

// One file of the front end as a web view receives it.
struct ServedAsset {
  std::string mime_type;
  std::vector<std::uint8_t> bytes;
  std::vector<std::pair<std::string, std::string>> headers;  // response headers, in order
};
// The file a request path names, or nothing when no file answers it.
using AssetServer = std::function<std::optional<ServedAsset>(std::string_view path)>;

// Everything a shell backend is built from; the application fills it in.
struct ShellSetup {
  ShellIdentity identity;
  std::uint64_t version_major = 0, version_minor = 0, version_patch = 0;
  std::optional<std::vector<std::uint8_t>> icon;  // PNG bytes of every window's icon
  // The per-window plumbing every page gets first, then the global scripts in order.
  std::function<std::string(std::string_view label)> window_script;
  std::vector<std::string> page_scripts;
  AssetServer serve_asset;
  OperationGate operation_gate;
  UrlGate url_gate;
};

// The script that hands an event to the page's listeners; `payload_json` is kept byte for byte.
std::string event_script(std::string_view event, const std::optional<std::string>& target,
                         std::string_view payload_json);

// The text a page's pending invocation is settled with.
std::string reply_envelope(const Answer& answer);

// An invocation as a page sends it: {"cmd": name, "payload": arguments}.
struct PageMessage {
  std::string command;
  Json arguments = Json::object();
};
// The invocation, when the text is one JSON object with a string "cmd"; else
// kNotUnicode for text that is no Unicode, kNotAnInvocation for anything else
// (a raw NUL included). Nothing is read from a refused message.
std::expected<PageMessage, std::string> parse_page_message(std::string_view text);

// The windows whose pages listen for their close request. Any thread.
class CloseListeners {
 public:
  // Follows the page's listen and unlisten calls for the close-request event.
  void note(const Invocation& invocation);
  bool listens(std::string_view label) const;
  void forget(std::string_view label);

 private:
  mutable std::mutex mutex_;
  std::set<std::string, std::less<>> labels_;
};

// What every backend does the same way: the scripts a page starts with, the
// route of its messages and their replies, the close-request rule, the assets.
class ShellCore {
 public:
  explicit ShellCore(ShellSetup setup) : setup_(std::move(setup)) {}

  const ShellSetup& setup() const { return setup_; }

  // The scripts a new window's page runs at its start, in order; the window's
  // own start-up script, if any, follows the plumbing.
  std::vector<std::string> scripts_for(std::string_view label,
                                       const std::optional<std::string>& own_script = std::nullopt) const;

  // Routes one invocation (the shell's own operations behind the gates, then
  // the commands); answers exactly once.
  void handle(Shell& shell, const std::function<bool(Invocation&)>& commands, Invocation& invocation);

  // A message text from a window's page: parsed and routed; its one answer
  // goes to `answered` on whatever thread gives it (reply_envelope makes the
  // page's text of it).
  void receive(Shell& shell, const std::function<bool(Invocation&)>& commands, std::string message,
               std::string window_label, bool local_origin, Responder::Sink answered);

  // A close request to `label`: true when its page decides (it has been sent
  // the close-request event script through `run_script`), false when the
  // window is to be destroyed.
  bool page_decides_close(std::string_view label) const { return close_listeners_.listens(label); }
  void window_gone(std::string_view label) {
    close_listeners_.forget(label);
    resources_.forget(label);
  }
  const ShellResources& resources() const { return resources_; }

  std::optional<ServedAsset> serve(std::string_view path) const;

 private:
  ShellSetup setup_;
  CloseListeners close_listeners_;
  ShellResources resources_;
};

}  // namespace quorvane::platform
