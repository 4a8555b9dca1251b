#include "windows/tab_transfer.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <exception>
#include <limits>
#include <utility>

#include "platform/shell.hpp"
#include "platform/task_runtime.hpp"
#include "storage/recovery.hpp"
#include "windows/new_window.hpp"
#include "windows/tab_routing.hpp"
#include "windows/transfer_channel.hpp"
#include "windows/transfer_merge.hpp"
#include "windows/window_layout.hpp"
#include "windows/window_list.hpp"

namespace quorvane {
namespace {

constexpr std::uint32_t kTitleBarHeight = 39;
constexpr const char* kSameWindowText = "Choose a different window.";
constexpr const char* kTransferGoneText = "This transfer is no longer active.";
constexpr const char* kDestinationClosedText =
    "The destination closed unexpectedly; its transferred recovery data was retained.";
constexpr const char* kExpiredText = "This transfer has expired.";
constexpr const char* kForeignAnswerText = "This transfer belongs to another window.";
constexpr const char* kAnsweredText = "This transfer was already answered.";
constexpr const char* kNoDocumentsGivenText = "The destination did not provide its documents.";
constexpr const char* kStoppedWaitingText = "The source window stopped waiting for this transfer.";

using Step = std::expected<void, std::string>;

struct Taken {
  std::string destination;
  std::uint64_t token = 0;
  bool existing_road = false;
  Session new_window_session;  // the destination's session on the new-window road
};

// Step 1, hub locked: the slot, the destination and the road. Whether the
// target is open was asked before the lock: that may wait for the main thread.
std::expected<Taken, std::string> take_slot(HubState& state, std::string_view caller, const TransferRequest& request,
                                            bool target_open, std::optional<TransferAnswerReceiver>& receiver) {
  if (auto idle = require_idle(state); !idle) return std::unexpected(std::move(idle.error()));
  if (auto valid = validate_window_epoch(state, caller, request.epoch); !valid)
    return std::unexpected(std::move(valid.error()));
  Taken taken;
  if (request.target) {
    if (*request.target == caller) return std::unexpected(std::string(kSameWindowText));
    auto entry = find_window_entry(state, *request.target);
    if (!entry) return std::unexpected(std::move(entry.error()));
    taken.destination = *request.target;
    // A registered window that is not open takes the new-window road; what it
    // stored already moves with it, so nothing it held is lost.
    if ((*entry)->snapshot) taken.new_window_session = *(*entry)->snapshot;
  } else {
    const std::uint64_t number = state.issue_window_number();
    taken.destination = format_quorvane_name(number);
    state.windows.insert_or_assign(taken.destination, new_window_entry(number));
  }
  // A new window's label has never been used, so it cannot be open.
  taken.existing_road = request.target && target_open;
  taken.token = state.issue_token();
  auto [sender, receiving] = make_transfer_channel();
  receiver.emplace(std::move(receiving));
  state.operation = HubTransferPending{std::move(sender), std::string(caller), taken.destination, taken.token};
  return taken;
}

// Step 2, hub unlocked: the destination's session.
TransferAnswer destination_session(platform::Shell& shell, platform::TaskRuntime& runtime, Hub& hub,
                                   const Taken& taken, TransferAnswerReceiver& receiver) {
  if (!taken.existing_road) return taken.new_window_session;
  platform::Json payload = platform::Json::object();
  payload["token"] = taken.token;
  if (auto sent = shell.emit_to(taken.destination, "quorvane-prepare-transfer", payload); !sent)
    return std::unexpected(std::move(sent.error()));
  try {
    const auto wait = hub.transfer_wait();
    return runtime.blocking([&receiver, wait] { return receiver.wait(wait); });
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

struct Moved {
  SessionEpoch source;
  SessionEpoch destination;
};

// Step 3, hub locked: merge, store both rows in one transaction, raise both
// epochs. Whether the destination is open was asked before the lock.
std::expected<Moved, std::string> move_and_store(const platform::Shell& shell, HubState& state, Store& store,
                                                 std::string_view caller, const Taken& taken,
                                                 const TransferRequest& request, Session destination_session,
                                                 bool destination_open) {
  const bool still_ours = [&] {
    if (const auto* pending = std::get_if<HubTransferPending>(&state.operation))
      return pending->token == taken.token && pending->source == caller;
    if (const auto* answered = std::get_if<HubTransferAnswered>(&state.operation))
      return answered->token == taken.token && answered->source == caller;
    return false;
  }();
  if (!still_ours) return std::unexpected(std::string(kTransferGoneText));
  auto source_entry = find_window_entry(state, caller);
  if (!source_entry) return std::unexpected(std::move(source_entry.error()));
  // The geometry comes from the shell's cache: nothing here waits for the
  // main thread, which may itself be waiting for this lock.
  Session source = capture_window_layout(shell, caller, (*source_entry)->snapshot, request.session);
  Session destination = std::move(destination_session);
  if (destination_open) {
    auto destination_entry = find_window_entry(state, taken.destination);
    if (!destination_entry) return std::unexpected(std::move(destination_entry.error()));
    destination = capture_window_layout(shell, taken.destination, (*destination_entry)->snapshot,
                                        std::move(destination));
  }
  auto merged = merge_transferred_tabs(source, destination, request.ids, request.before);
  if (!merged) return std::unexpected(std::move(merged.error()));
  std::vector<std::pair<std::string, Session>> rows{{std::string(caller), merged->first},
                                                    {taken.destination, merged->second}};
  if (auto stored = save_window_sessions(store, rows, {}, nullptr); !stored)
    return std::unexpected(std::move(stored.error()));

  // Pages describe these windows from the new snapshots until they report anew.
  auto rewrite = [&](std::string_view label, const Session& session) -> std::expected<SessionEpoch, std::string> {
    auto entry = find_window_entry(state, label);
    if (!entry) return std::unexpected(std::move(entry.error()));
    (*entry)->snapshot = session;
    (*entry)->epoch += 1;
    (*entry)->tabs.reset();
    (*entry)->active_id.clear();
    return SessionEpoch{session, (*entry)->epoch};
  };
  auto source_now = rewrite(caller, merged->first);
  if (!source_now) return std::unexpected(std::move(source_now.error()));
  auto destination_now = rewrite(taken.destination, merged->second);
  if (!destination_now) return std::unexpected(std::move(destination_now.error()));
  Moved moved{std::move(*source_now), std::move(*destination_now)};
  return moved;
}

// Step 4, hub unlocked: the destination gets its session.
Step deliver(platform::Shell& shell, const platform::WindowConfig& first_window, const Taken& taken,
             const TransferRequest& request, const SessionEpoch& destination) {
  if (!taken.existing_road) {
    if (auto built = create_hub_window(shell, first_window, taken.destination); !built) return built;
    if (request.position && shell.has_window(taken.destination)) {
      // A point by the screen's edge would put most of the window, and its
      // title bar, where it cannot be grabbed.
      const auto geometry = shell.geometry(taken.destination);
      const auto width = geometry ? geometry->width : static_cast<std::uint32_t>(first_window.width);
      const auto [x, y] = keep_title_bar_on_screen(shell.monitors(), window_coordinate(request.position->x),
                                                   window_coordinate(request.position->y), width, kTitleBarHeight);
      if (auto placed = shell.run_on_main([&] { return shell.set_position(taken.destination, x, y); }); !placed)
        return placed;
    }
  } else {
    if (!shell.has_window(taken.destination)) return std::unexpected(std::string(kDestinationClosedText));
    std::string payload;
    serialize_session_epoch(payload, destination);
    if (auto sent = shell.emit_text_to(taken.destination, "quorvane-session", std::move(payload)); !sent) return sent;
  }
  shell.run_on_main([&] {
    if (!shell.has_window(taken.destination)) return;
    (void)shell.unminimize(taken.destination);
    (void)shell.set_focus(taken.destination);
  });
  return {};
}

// Step 5's give-back after a failed move into a new window: the documents
// return to the end of the source's session and the destination's row goes.
// Hub locked.
Step give_back(HubState& state, Store& store, std::string_view caller, const std::string& destination) {
  auto source = state.windows.find(caller);
  auto target = state.windows.find(destination);
  if (source != state.windows.end() && target != state.windows.end() && source->second.snapshot &&
      target->second.snapshot) {
    Session returned = *source->second.snapshot;
    for (const auto& document : target->second.snapshot->documents)
      if (std::ranges::find(returned.documents, document.id, &Document::id) == returned.documents.end())
        returned.documents.push_back(document);
    if (returned.active_id.empty() && !returned.documents.empty()) returned.active_id = returned.documents.front().id;
    std::vector<std::pair<std::string, Session>> rows{{std::string(caller), returned}};
    if (auto stored = save_window_sessions(store, rows, {destination}, nullptr); !stored) return stored;
    source->second.snapshot = std::move(returned);
  }
  state.windows.erase(destination);
  return {};
}

}  // namespace

std::int32_t window_coordinate(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);  // halves away from zero
  if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(rounded);
}

std::expected<TransferResult, std::string> transfer_tabs(platform::Shell& shell, platform::TaskRuntime& runtime,
                                                         Hub& hub, Store& store,
                                                         const platform::WindowConfig& first_window,
                                                         std::string_view caller, TransferRequest request) {
  // Nothing asked of the shell under the hub lock may wait for the main
  // thread: the main thread runs the commands that take that lock.
  std::optional<TransferAnswerReceiver> receiver;
  const bool target_open = request.target && shell.has_window(*request.target);
  auto taken = hub.with([&](HubState& state) { return take_slot(state, caller, request, target_open, receiver); });
  if (!taken) return std::unexpected(std::move(taken.error()));

  // Steps 2 to 4; any failure falls through to the release.
  std::expected<TransferResult, std::string> outcome = [&]() -> std::expected<TransferResult, std::string> {
    auto destination = destination_session(shell, runtime, hub, *taken, *receiver);
    if (!destination) return std::unexpected(std::move(destination.error()));
    const bool destination_open = shell.has_window(taken->destination);
    auto moved = hub.with([&](HubState& state) {
      return move_and_store(shell, state, store, caller, *taken, request, std::move(*destination), destination_open);
    });
    if (!moved) return std::unexpected(std::move(moved.error()));
    if (auto delivered = deliver(shell, first_window, *taken, request, moved->destination); !delivered)
      return std::unexpected(std::move(delivered.error()));
    const bool close_source = moved->source.session->documents.empty();
    return TransferResult{std::move(moved->source), close_source};
  }();

  // Step 5: the slot is freed after every outcome. A window of the two that
  // was destroyed meanwhile is forgotten now (its stored row stays), as it
  // would have been had no transfer held it.
  const bool destination_open = shell.has_window(taken->destination);
  const bool source_open = shell.has_window(caller);
  bool forgotten = false;
  auto released = hub.with([&](HubState& state) -> Step {
    state.operation = HubIdle{};
    if (!outcome && !taken->existing_road && !destination_open) {
      if (auto given = give_back(state, store, caller, taken->destination); !given) return given;
    } else if (!destination_open) {
      forgotten = state.windows.erase(taken->destination) > 0;
    }
    if (auto source = state.windows.find(caller); !source_open && source != state.windows.end()) {
      state.windows.erase(source);
      forgotten = true;
    }
    return {};
  });
  if (!released) return std::unexpected(std::move(released.error()));
  if (!outcome) {
    platform::Json token = taken->token;
    (void)shell.emit_to(taken->destination, "quorvane-transfer-cancelled", token);
  }
  broadcast_window_list(shell, hub);
  if (forgotten) (void)advance_exit_step(shell, hub);
  return outcome;
}

std::expected<void, std::string> answer_transfer(Hub& hub, std::string_view caller, std::uint64_t token,
                                                 std::optional<Session> session, std::optional<std::string> error) {
  return hub.with([&](HubState& state) -> Step {
    if (!is_transfer(state.operation)) return std::unexpected(std::string(kExpiredText));
    const auto* pending = std::get_if<HubTransferPending>(&state.operation);
    const auto* answered = std::get_if<HubTransferAnswered>(&state.operation);
    const std::string& destination = pending ? pending->destination : answered->destination;
    const std::uint64_t slot_token = pending ? pending->token : answered->token;
    if (destination != caller || slot_token != token) return std::unexpected(std::string(kForeignAnswerText));
    if (answered) return std::unexpected(std::string(kAnsweredText));

    HubTransferPending taken = std::move(std::get<HubTransferPending>(state.operation));
    std::shared_ptr<TransferAnswerSender> sender = std::move(taken.sender);
    state.operation = HubTransferAnswered{std::move(taken.source), std::move(taken.destination), taken.token};

    TransferAnswer answer = error     ? TransferAnswer(std::unexpected(std::move(*error)))
                            : session ? TransferAnswer(std::move(*session))
                                      : TransferAnswer(std::unexpected(std::string(kNoDocumentsGivenText)));
    const bool delivered = sender && sender->send(std::move(answer));
    if (!delivered) return std::unexpected(std::string(kStoppedWaitingText));
    return {};
  });
}

}  // namespace quorvane
