#include "windows/hub.hpp"

namespace quorvane {

HubState initial_hub_state() {
  HubState state;
  state.windows.emplace("main", WindowEntry{.number = 1});
  return state;
}

std::string format_quorvane_name(std::uint64_t number) { return "quorvane-" + std::to_string(number); }

}  // namespace quorvane
