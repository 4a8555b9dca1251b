/*
 * Holds the rules for reading and checking the hub's state: which windows are registered, which
 * epoch each is at, and what occupies the single operation slot. The functions take no lock
 * themselves, so callers run them inside Hub::with, and the checks answer a fixed text on refusal
 * without changing anything.
 */
#include "windows/hub.hpp"

namespace quorvane {

HubState initial_hub_state() {
  HubState state;
  // Number 1 is used up here, which is why next_window_number starts at 2.
  state.windows.emplace(kMainLabel, WindowEntry{.number = 1});
  return state;
}

std::string format_quorvane_name(std::uint64_t number) { return "quorvane-" + std::to_string(number); }

// The snapshot is present but empty, unlike that of "main", which starts with none.
WindowEntry new_window_entry(std::uint64_t number) { return WindowEntry{.snapshot = Session{}, .number = number}; }

std::expected<void, std::string> require_idle(const HubState& state) {
  if (!std::holds_alternative<HubIdle>(state.operation)) return std::unexpected(std::string(kBusyText));
  return {};
}

bool is_transfer(const HubOperation& operation) {
  return std::holds_alternative<HubTransferPending>(operation) ||
         std::holds_alternative<HubTransferAnswered>(operation);
}

// The pointer stays valid while other windows come and go, since std::map does not move its
// entries, but not once this entry is erased.
std::expected<WindowEntry*, std::string> find_window_entry(HubState& state, std::string_view label) {
  auto it = state.windows.find(label);
  if (it == state.windows.end()) return std::unexpected(std::string(kWindowNotActiveText));
  return &it->second;
}

std::expected<void, std::string> validate_window_epoch(const HubState& state, std::string_view label,
                                                       std::uint64_t epoch) {
  auto it = state.windows.find(label);
  if (it == state.windows.end()) return std::unexpected(std::string(kWindowNotActiveText));
  if (it->second.epoch != epoch) return std::unexpected(std::string(kStaleEpochText));
  return {};
}

std::expected<void, std::string> check_close_operation(const HubOperation& operation, std::string_view label,
                                                       std::uint64_t token) {
  const auto* closing = std::get_if<HubClosing>(&operation);
  // Label and token must both match: with token 8 closing, a late call that carries 7 is refused
  // even for the same window.
  if (!closing || closing->label != label || closing->token != token)
    return std::unexpected(std::string(kCloseNotActiveText));
  return {};
}

}  // namespace quorvane
