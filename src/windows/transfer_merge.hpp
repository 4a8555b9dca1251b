#pragma once

#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/records.hpp"

namespace quorvane {

// The two sessions after a move: the source's first, then the destination's.
using MergedSessions = std::pair<Session, Session>;

// Moves the documents named by `ids` (in the source's tab order) from the
// source to the destination, before the destination document `before` or at
// the end. Works on copies; both layouts come back as they went in.
std::expected<MergedSessions, std::string> merge_transferred_tabs(const Session& source, const Session& destination,
                                                                  const std::vector<std::string>& ids,
                                                                  const std::optional<std::string>& before);

}  // namespace quorvane
