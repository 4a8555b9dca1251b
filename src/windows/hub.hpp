#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/guarded.hpp"
#include "core/identity.hpp"
#include "core/records.hpp"

namespace quorvane {

inline constexpr const char* kBusyText = "Finish the operation in the other Quorvane window first.";
inline constexpr const char* kWindowNotActiveText = "This window is no longer active.";
inline constexpr const char* kStaleEpochText = "Tabs changed in another window. Retry after the transfer finishes.";
inline constexpr const char* kCloseNotActiveText = "This close operation is no longer active.";

// One registered window as the hub knows it.
struct WindowEntry {
  std::optional<Session> snapshot;  // the session last stored or restored for it
  std::uint64_t epoch = 0;
  std::optional<std::vector<TabInfo>> tabs;  // absent until the page first reports
  std::string active_id;                     // reported together with `tabs`
  std::uint64_t number = 0;
};

// The sending end of a transfer's one-answer channel; the transfer defines it.
class TransferAnswerSender;

// The states of the one operation slot.
struct HubIdle {};
struct HubCreatingWindow {};
struct HubTransferPending {
  std::shared_ptr<TransferAnswerSender> sender;
  std::string source;
  std::string destination;
  std::uint64_t token = 0;
};
struct HubTransferAnswered {
  std::string source;
  std::string destination;
  std::uint64_t token = 0;
};
struct HubClosing {
  std::string label;
  std::uint64_t token = 0;
};

using HubOperation = std::variant<HubIdle, HubCreatingWindow, HubTransferPending, HubTransferAnswered, HubClosing>;

// How far the first restore of "main" got with the previous run's rows. The
// rows are merged once per run: merging again after other windows have written
// theirs would copy their tabs into "main".
enum class MainRecovery { unread, legacy_pending, read };

struct HubState {
  std::map<std::string, WindowEntry, std::less<>> windows;  // byte order of the labels
  HubOperation operation = HubIdle{};
  std::uint64_t next_token = 1;
  std::uint64_t next_window_number = 2;
  bool exit_requested = false;
  bool close_all = false;
  MainRecovery main_recovery = MainRecovery::unread;

  // Issue from the counters; neither is ever lowered.
  std::uint64_t issue_token() { return next_token++; }
  std::uint64_t issue_window_number() { return next_window_number++; }
};

// The window hub: its state behind one lock. Taken before the store's lock,
// never after it; nothing that waits for the main thread runs under it.
class Hub final : public Guarded<HubState> {
 public:
  // `transfer_wait`: how long a transfer waits for the destination's answer.
  explicit Hub(HubState state, std::chrono::milliseconds transfer_wait = std::chrono::seconds(15))
      : Guarded<HubState>(std::move(state)), transfer_wait_(transfer_wait) {}

  std::chrono::milliseconds transfer_wait() const { return transfer_wait_; }

 private:
  const std::chrono::milliseconds transfer_wait_;
};

// "main" as window 1 with epoch 0, no tabs and no snapshot; the slot idle.
HubState initial_hub_state();

// The label of a later window: "quorvane-" and its number.
std::string format_quorvane_name(std::uint64_t number);

// The entry of a window created later: an empty snapshot, epoch 0, no report.
WindowEntry new_window_entry(std::uint64_t number);

// The busy rule of the eight cross-window commands: the slot must be idle.
std::expected<void, std::string> require_idle(const HubState& state);

// A transfer is pending or answered.
bool is_transfer(const HubOperation& operation);

std::expected<WindowEntry*, std::string> find_window_entry(HubState& state, std::string_view label);

// The entry exists and its epoch is `epoch`.
std::expected<void, std::string> validate_window_epoch(const HubState& state, std::string_view label,
                                                       std::uint64_t epoch);

// The slot is closing exactly this window with exactly this token.
std::expected<void, std::string> check_close_operation(const HubOperation& operation, std::string_view label,
                                                       std::uint64_t token);

}  // namespace quorvane
