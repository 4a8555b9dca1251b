/*
 * Takes windows out of the hub, either through a close in two steps or at once for an empty or
 * already destroyed window. Beginning a close stores the session and puts a token in the hub's
 * operation slot; cancelling or finishing must pass the check against that slot. Changes to the
 * hub are made inside hub.with, so checks, store writes and state changes form one step under its
 * lock. When a window has gone, the list broadcast and the next exit step follow after that lock
 * is released.
 */
#include "windows/window_close.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "kesti-plugin-frame/src/lib.hpp"
#include "platform/shell.hpp"
#include "storage/recovery.hpp"
#include "windows/tab_routing.hpp"
#include "windows/window_layout.hpp"
#include "windows/window_list.hpp"

namespace quorvane {
namespace {

constexpr std::uint32_t kTitleBarHeight = 39;
constexpr const char* kNoSnapshotText = "This window has no recovery snapshot.";
constexpr const char* kStillHasDocumentsText = "This window still contains documents.";

// The remaining windows learn the new list, then the walk moves on.
std::expected<void, std::string> after_window_gone(platform::Shell& shell, Hub& hub) {
  // Takes the hub lock itself, so this helper may run only once the caller's own hub.with has
  // returned. The new list goes out before the exit step can change the hub again.
  broadcast_window_list(shell, hub);
  return advance_exit_step(shell, hub);
}

}  // namespace

bool session_has_modified_documents(const std::vector<Document>& documents) {
  return std::ranges::any_of(documents, is_modified);
}

std::expected<CloseTicket, std::string> begin_window_close(const platform::Shell& shell, Hub& hub, Store& store,
                                                           std::string_view caller, Session session,
                                                           std::uint64_t epoch) {
  return hub.with([&](HubState& state) -> std::expected<CloseTicket, std::string> {
    if (auto idle = require_idle(state); !idle) return std::unexpected(std::move(idle.error()));
    if (auto valid = validate_window_epoch(state, caller, epoch); !valid)
      return std::unexpected(std::move(valid.error()));
    WindowEntry& entry = state.windows.find(caller)->second;
    // Built in its row, so that a large note is not copied for it.
    std::vector<std::pair<std::string, Session>> rows;
    // The old snapshot supplies the placement of a maximised or minimised window, so it must still
    // be in the entry here. It is replaced only after the store has accepted the new row.
    rows.emplace_back(std::string(caller), capture_window_layout(shell, caller, entry.snapshot, std::move(session)));
    if (auto saved = save_window_sessions(store, rows, {}, nullptr, true); !saved)
      return std::unexpected(std::move(saved.error()));
    Session& stored = rows.front().second;
    // The count includes the closing window, so 2 means that another one stays open. A sole window
    // gets false even with modified documents. This has to be read before the session is moved
    // into the entry.
    const bool needs_prompt = state.windows.size() >= 2 && session_has_modified_documents(stored.documents);
    entry.snapshot = std::move(stored);
    // The slot is taken last: a failed save returns earlier, with the hub still idle and the old
    // snapshot in place.
    const std::uint64_t token = state.issue_token();
    state.operation = HubClosing{std::string(caller), token};
    return CloseTicket{token, needs_prompt};
  });
}

std::expected<void, std::string> cancel_window_close(platform::Shell& shell, Hub& hub, std::string_view caller,
                                                     std::uint64_t token) {
  auto cancelled = hub.with([&](HubState& state) -> std::expected<void, std::string> {
    if (auto check = check_close_operation(state.operation, caller, token); !check) return check;
    state.operation = HubIdle{};
    state.exit_requested = false;
    return {};
  });
  // The slot is already free from here on, so a title bar or page event that fails does not turn
  // the cancel into an error.
  if (!cancelled) return cancelled;
  (void)kesti_frame::install_frame_titlebar(shell, caller, kTitleBarHeight);
  (void)shell.emit_to(caller, "frame-page-load", nullptr);
  return {};
}

std::expected<void, std::string> finish_window_close(platform::Shell& shell, Hub& hub, Store& store,
                                                     std::string_view caller, std::uint64_t token) {
  auto finished = hub.with([&](HubState& state) -> std::expected<void, std::string> {
    if (auto check = check_close_operation(state.operation, caller, token); !check) return check;
    auto entry = find_window_entry(state, caller);
    if (!entry) return std::unexpected(std::move(entry.error()));
    if (!(*entry)->snapshot) return std::unexpected(std::string(kNoSnapshotText));
    // Points into the entry itself, which therefore has to outlive the save; it is erased only
    // further down. With two or more windows the pointer is null and just the row is deleted.
    const Session* legacy = state.windows.size() == 1 ? &*(*entry)->snapshot : nullptr;
    // The store comes before the window. If the save fails, the window is still open and the slot
    // still closing, so the page can finish again or cancel with the same token. A failed destroy
    // leaves the entry and the slot in the same way.
    if (auto saved = save_window_sessions(store, {}, {std::string(caller)}, legacy); !saved) return saved;
    if (auto destroyed = shell.destroy(caller); !destroyed) return destroyed;
    state.windows.erase(state.windows.find(caller));
    state.operation = HubIdle{};
    return {};
  });
  if (!finished) return finished;
  return after_window_gone(shell, hub);
}

std::expected<void, std::string> retire_empty_window(platform::Shell& shell, Hub& hub, Store& store,
                                                     std::string_view caller) {
  std::optional<std::string> store_failure;
  auto retired = hub.with([&](HubState& state) -> std::expected<void, std::string> {
    if (auto idle = require_idle(state); !idle) return idle;
    auto entry = find_window_entry(state, caller);
    if (!entry) return std::unexpected(std::move(entry.error()));
    // An entry without a snapshot is refused too, since nothing then shows that the window holds
    // no documents.
    if (!(*entry)->snapshot || !(*entry)->snapshot->documents.empty())
      return std::unexpected(std::string(kStillHasDocumentsText));
    // The window goes first here, the reverse of finish_window_close: if it cannot be destroyed,
    // neither the row nor the entry has been touched.
    if (auto destroyed = shell.destroy(caller); !destroyed) return destroyed;
    if (auto saved = save_window_sessions(store, {}, {std::string(caller)}, nullptr); !saved)
      store_failure = std::move(saved.error());
    state.windows.erase(state.windows.find(caller));
    return {};
  });
  if (!retired) return retired;
  auto walked = after_window_gone(shell, hub);
  // A failed row deletion is reported only after the list and the exit step have gone ahead, and
  // it takes precedence over an error from that step.
  if (store_failure) return std::unexpected(std::move(*store_failure));
  return walked;
}

void forget_destroyed_window(platform::Shell& shell, Hub& hub, std::string_view label) {
  if (shell.has_window(label)) return;
  auto forgotten = hub.with([&](HubState& state) {
    auto it = state.windows.find(label);
    if (it == state.windows.end()) return false;
    if (const auto* pending = std::get_if<HubTransferPending>(&state.operation))
      if (pending->source == label || pending->destination == label) return false;
    if (const auto* answered = std::get_if<HubTransferAnswered>(&state.operation))
      if (answered->source == label || answered->destination == label) return false;
    // Only a close of this same window is ended. If another window is closing, its token stays in
    // the slot and its close goes on.
    if (const auto* closing = std::get_if<HubClosing>(&state.operation); closing && closing->label == label)
      state.operation = HubIdle{};
    state.windows.erase(it);
    return true;
  });
  // The outer test covers a hub that could not be used, the inner one a label that is unknown or
  // held by a transfer. In both cases no entry was removed, so there is no new list to send.
  if (!forgotten || !*forgotten) return;
  (void)after_window_gone(shell, hub);
}

}  // namespace quorvane
