#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.hpp"
#include "windows/hub.hpp"

namespace quorvane {

namespace platform {
class Shell;
}

// Commands that route tabs between windows and walk the windows to exit. All
// run on the main thread, release the hub lock before they touch a window or
// send an event, and wait for no window.

// "update_window_tabs": the caller's page reports its tabs; every window then
// gets the new list. Taken in every state of the slot.
std::expected<void, std::string> update_window_tabs(platform::Shell& shell, Hub& hub, std::string_view caller,
                                                    std::vector<TabInfo> tabs, std::string active_id);

// "activate_tab": tells every page to activate the tab, then raises its window.
std::expected<void, std::string> activate_tab(platform::Shell& shell, Hub& hub, std::string_view label,
                                              std::string_view id);

// "request_tab_close": raises the tab's window first (its page may ask whether
// to save), then tells every page to close the tab.
std::expected<void, std::string> request_tab_close(platform::Shell& shell, Hub& hub, std::string_view label,
                                                   std::string_view id);

// "request_exit" and "request_close_all_tabs": start (or restart) the walk and
// take its first step.
std::expected<void, std::string> request_exit(platform::Shell& shell, Hub& hub);
std::expected<void, std::string> request_close_all_tabs(platform::Shell& shell, Hub& hub);

// "cancel_exit": stops the walk; `close_all` keeps its value.
std::expected<void, std::string> cancel_exit(Hub& hub);

// One step of the walk: asks the first open window in label byte order to
// close ("quorvane-exit-step") or to close all its tabs ("quorvane-close-all-tabs").
// Nothing when no walk runs or no window is left. An entry whose window is
// gone is skipped; an open window that cannot be reached fails the step with
// the shell's text. Callers must not hold the lock.
std::expected<void, std::string> advance_exit_step(platform::Shell& shell, Hub& hub);

}  // namespace quorvane
