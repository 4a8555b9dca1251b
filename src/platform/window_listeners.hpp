#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell.hpp"

namespace quorvane::platform {

// The host-side listeners and per-window event handlers a shell keeps, the
// same in every backend. Any thread; callbacks are copied out and run by the
// caller, never under the lock.
class WindowListeners {
 public:
  ListenerId listen(std::string_view label, std::string event, HostListener listener);
  void unlisten(ListenerId id);
  // Listeners of `event` on `label`, or on any window when `label` is empty, with their ids.
  std::vector<std::pair<ListenerId, HostListener>> matching(std::string_view label, std::string_view event) const;
  // Runs the matching listeners: the delivery of one emitted event (main thread).
  void deliver(std::string_view label, std::string_view event, const std::string& payload_json) const;

  void add_handler(std::string_view label, WindowEventHandler handler);
  std::vector<WindowEventHandler> handlers(std::string_view label) const;
  // Runs the window's handlers for one of its events (main thread).
  void notify(const WindowEvent& event) const;
  // A destroyed window's listeners and handlers go with it.
  void forget(std::string_view label);

 private:
  struct Entry {
    std::string label;
    std::string event;
    HostListener listener;
  };
  mutable std::mutex mutex_;
  ListenerId next_id_ = 1;
  std::map<ListenerId, Entry> listeners_;
  std::map<std::string, std::vector<WindowEventHandler>, std::less<>> handlers_;
};

}  // namespace quorvane::platform
