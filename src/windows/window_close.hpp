#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.hpp"
#include "windows/hub.hpp"
#include "windows/hub_records.hpp"

namespace quorvane {

namespace platform {
class Shell;
}
class Store;

// The close protocol of a window with documents: begin, then cancel or finish
// under the token; and the way out of a window left without documents. All
// four run inside the dispatch on the main thread.

// Any document modified (text, or a recorded line ending that changed).
bool session_has_modified_documents(const std::vector<Document>& documents);

// "begin_window_close": stores the session with the window's placement, then
// holds the slot as closing this window. A prompt is needed only when another
// window stays open and something is modified.
std::expected<CloseTicket, std::string> begin_window_close(const platform::Shell& shell, Hub& hub, Store& store,
                                                           std::string_view caller, Session session,
                                                           std::uint64_t epoch);

// "cancel_window_close": frees the slot, stops the exit walk and puts the
// title bar back (the close request took it away).
std::expected<void, std::string> cancel_window_close(platform::Shell& shell, Hub& hub, std::string_view caller,
                                                     std::uint64_t token);

// "finish_window_close": deletes the window's row (the last window's snapshot
// becomes the single older row), destroys the window, forgets it, then
// broadcasts and takes the next exit step.
std::expected<void, std::string> finish_window_close(platform::Shell& shell, Hub& hub, Store& store,
                                                     std::string_view caller, std::uint64_t token);

// "retire_empty_window": destroys a window whose stored session is empty and
// deletes its row. When the row cannot be deleted after the window is gone,
// the entry is still removed (a window that no longer exists must not stay
// listed or be picked by the exit walk) and the row is kept: it holds no
// documents, so a later start restores nothing from it.
std::expected<void, std::string> retire_empty_window(platform::Shell& shell, Hub& hub, Store& store,
                                                     std::string_view caller);

// A registered window that was destroyed by any other road (its page failed,
// the shell closed it): its entry goes and a close operation of it ends, while
// its stored row stays for recovery; the remaining windows learn the new list
// and the exit walk moves on. While a transfer involves the window, its entry
// stays until the transfer's release. Nothing when the window is open or the
// hub does not know it. Main thread; the hub lock must not be held.
void forget_destroyed_window(platform::Shell& shell, Hub& hub, std::string_view label);

}  // namespace quorvane
