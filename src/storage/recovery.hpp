#pragma once

#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/records.hpp"

namespace quorvane {

class Store;

// Window rows keyed by label, plus the older single-row copy. Each operation
// takes the store's lock itself; the hub calls them under its own lock.

// In one transaction: the upserts in order, then the deletes (so a label in
// both ends without a row), then the single row when `legacy` is given (it may
// be one of the upserts' sessions, written out once then). On failure nothing
// has changed. `from_page`: the upserts are sessions the page
// has just sent, not copies the host kept (see note_stored_session).
std::expected<void, std::string> save_window_sessions(Store& store,
                                                      const std::vector<std::pair<std::string, Session>>& upserts,
                                                      const std::vector<std::string>& deletes,
                                                      const Session* legacy, bool from_page = false);

// Merges every window row ("main" first, then the others in byte order of
// their labels) into one session and rewrites the table as the single row
// "main". Nothing when the table is empty.
std::expected<std::optional<Session>, std::string> consolidate_window_recovery(Store& store);

// The single-row copy, nothing when it is absent. Never changes the store.
std::expected<std::optional<Session>, std::string> load_legacy_recovery(Store& store);

// The merge of consolidation, on sessions already read, in their order.
Session merge_recovered_sessions(const std::vector<Session>& sessions);

}  // namespace quorvane
