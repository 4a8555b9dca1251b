#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.hpp"
#include "platform/window_config.hpp"
#include "windows/hub.hpp"
#include "windows/hub_records.hpp"

namespace quorvane {

namespace platform {
class Shell;
class TaskRuntime;
}  // namespace platform
class Store;

// Where a new window goes, physical pixels.
struct WindowPosition {
  double x = 0;
  double y = 0;
};

// What the source page asks to move.
struct TransferRequest {
  std::optional<std::string> target;  // none: into a new window
  std::vector<std::string> ids;
  std::optional<std::string> before;
  Session session;
  std::uint64_t epoch = 0;
  std::optional<WindowPosition> position;  // of a new window
};

// A coordinate rounded half away from zero and saturated to 32 bits; NaN is 0.
std::int32_t window_coordinate(double value);

// "transfer_tabs": takes the slot, gets the destination's session (asks its
// page, or an empty one for a new window), merges, stores both sessions in one
// transaction with both epochs raised, delivers, and always releases the slot;
// a failed move into a new window gives the documents back. Task thread: the
// wait runs on the blocking pool and window work on the main thread, neither
// with the hub lock held.
std::expected<TransferResult, std::string> transfer_tabs(platform::Shell& shell, platform::TaskRuntime& runtime,
                                                         Hub& hub, Store& store,
                                                         const platform::WindowConfig& first_window,
                                                         std::string_view caller, TransferRequest request);

// "answer_transfer": the destination's page hands in its session or its
// failure. Main thread; sends under the hub lock (the channel never blocks).
std::expected<void, std::string> answer_transfer(Hub& hub, std::string_view caller, std::uint64_t token,
                                                 std::optional<Session> session, std::optional<std::string> error);

}  // namespace quorvane
