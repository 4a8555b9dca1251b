#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/records.hpp"
#include "windows/hub.hpp"
#include "windows/hub_records.hpp"

namespace quorvane {

namespace platform {
class Shell;
}
class Store;

// "restore_session": the caller's snapshot with its epoch. The first restore of
// "main" in a run gathers the previous run's recovery rows (merged window rows,
// else the single older row) under the hub lock; the stored placement is then
// put back on the window with no lock held. Main thread.
std::expected<SessionEpoch, std::string> restore_session(platform::Shell& shell, Hub& hub, Store& store,
                                                         std::string_view caller);

// "checkpoint_session": stores the submitted session with the window's current
// placement in the hub and in the caller's recovery row (and the single older
// row while only one window is registered). A stale epoch stores nothing and
// succeeds. The documents at `saved_left_out` take their saved text from the
// window's snapshot, and the checkpoint fails when the snapshot has no document of
// that id. Holds the hub lock across the store write; no busy check.
std::expected<void, std::string> checkpoint_session(const platform::Shell& shell, Hub& hub, Store& store,
                                                    std::string_view caller, Session session, std::uint64_t epoch,
                                                    const std::vector<std::size_t>& saved_left_out = {});

}  // namespace quorvane
