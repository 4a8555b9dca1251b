#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lib/guarded.hpp"
#include "lib/records.hpp"

namespace quorvane {

// One registered window as the hub knows it.
struct WindowEntry {
  std::optional<Session> snapshot;  // the session last stored or restored for it
  std::uint64_t epoch = 0;
  std::optional<std::vector<TabInfo>> tabs;  // absent until the page first reports
  std::string active_id;
  std::uint64_t number = 0;
};

// The states of the one operation slot.
struct HubIdle {};
struct HubCreatingWindow {};
struct HubClosing {
  std::string label;
  std::uint64_t token = 0;
};

using HubOperation = std::variant<HubIdle, HubCreatingWindow, HubClosing>;

struct HubState {
  std::map<std::string, WindowEntry, std::less<>> windows;  // byte order of the labels
  HubOperation operation = HubIdle{};
  std::uint64_t next_token = 1;
  std::uint64_t next_window_number = 2;
  bool exit_requested = false;
  bool close_all = false;
};

// The window hub: its state behind one lock. Taken before the store's lock,
// never after it.
class Hub final : public Guarded<HubState> {
 public:
  using Guarded<HubState>::Guarded;
};

// "main" as window 1 with epoch 0, no tabs and no snapshot; the slot idle.
HubState initial_hub_state();

// The label of a later window: "quorvane-" and its number.
std::string format_quorvane_name(std::uint64_t number);

}  // namespace quorvane
