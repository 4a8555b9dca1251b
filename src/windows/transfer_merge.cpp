/*
 * Works out both sides of a tab move as new sessions and leaves the inputs as they were. The ids
 * are checked against the source and then the destination before either result is built, so a
 * refusal carries only its text. The chosen documents are then left out of the new source, placed
 * into a copy of the destination, and each side gets its active tab.
 */
#include "windows/transfer_merge.hpp"

#include <algorithm>

namespace quorvane {

std::expected<MergedSessions, std::string> merge_transferred_tabs(const Session& source, const Session& destination,
                                                                  const std::vector<std::string>& ids,
                                                                  const std::optional<std::string>& before) {
  if (ids.empty()) return std::unexpected(std::string("Choose at least one tab to move."));
  auto listed = [&](const Document& document) { return std::ranges::find(ids, document.id) != ids.end(); };

  std::vector<Document> moved;
  for (const auto& document : source.documents)
    if (listed(document)) moved.push_back(document);
  // An id the source lacks, an id listed twice and two documents sharing one id all show as a count mismatch.
  if (moved.size() != ids.size()) return std::unexpected(std::string("A selected tab is no longer available."));
  for (const auto& document : moved)
    if (std::ranges::find(destination.documents, document.id, &Document::id) != destination.documents.end())
      return std::unexpected(std::string("The destination already contains one of these tabs."));

  Session new_source{.documents = {}, .active_id = {}, .layout = source.layout};
  for (const auto& document : source.documents)
    if (!listed(document)) new_source.documents.push_back(document);
  const bool active_stays =
      std::ranges::find(new_source.documents, source.active_id, &Document::id) != new_source.documents.end();
  // With tabs A, B, C and B active, moving C keeps B active, while moving B makes A active, the
  // first one left. When every tab moves, the source's active id stays empty.
  if (active_stays)
    new_source.active_id = source.active_id;
  else if (!new_source.documents.empty())
    new_source.active_id = new_source.documents.front().id;

  Session new_destination = destination;
  auto at = new_destination.documents.end();
  // A `before` that the destination does not hold gives end(), so the tabs are appended instead of
  // refused.
  if (before) at = std::ranges::find(new_destination.documents, *before, &Document::id);
  // Read before the insert, which moves the documents out of `moved` and leaves their ids
  // unspecified. The ids check above ensures there is a first one.
  new_destination.active_id = moved.front().id;
  new_destination.documents.insert(at, std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));

  return MergedSessions{std::move(new_source), std::move(new_destination)};
}

}  // namespace quorvane
