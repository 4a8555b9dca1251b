/*
 * Hands a window's page its session and takes back the sessions the page submits. Both commands
 * work under the hub lock on the caller's entry, whose snapshot they share: a restore reads it,
 * first filling an empty one of "main" from storage, and a checkpoint replaces it once the store
 * write has succeeded. A checkpoint counts only while its epoch equals the entry's.
 */
#include "windows/session_commands.hpp"

#include <utility>
#include <vector>

#include "storage/recovery.hpp"
#include "storage/save_journal.hpp"
#include "windows/window_layout.hpp"

namespace quorvane {
namespace {

constexpr const char* kNotRegisteredText = "This window is not registered.";
constexpr const char* kSavedTextUnknownText =
    "A checkpoint left out the saved text of a document that this window has not stored.";

// The previous run's rows become the snapshot of "main", at most once per run.
// Hub locked; the store functions take the store lock themselves.
std::expected<void, std::string> gather_main_recovery(HubState& state, WindowEntry& main, Store& store) {
  // Each stage advances only after its store call succeeded. A failed merge leaves `unread`, so
  // the next restore merges again; a merge without a result sets `legacy_pending`, so a failed
  // load below is retried without merging.
  if (state.main_recovery == MainRecovery::unread) {
    auto merged = consolidate_window_recovery(store);
    if (!merged) return std::unexpected(std::move(merged.error()));
    if (*merged) {
      apply_unheard_saves(store, **merged);
      main.snapshot = std::move(**merged);
      state.main_recovery = MainRecovery::read;
      return {};
    }
    state.main_recovery = MainRecovery::legacy_pending;
  }
  if (state.main_recovery == MainRecovery::legacy_pending) {
    auto legacy = load_legacy_recovery(store);
    if (!legacy) return std::unexpected(std::move(legacy.error()));
    if (*legacy) apply_unheard_saves(store, **legacy);
    // May be empty: the snapshot then stays empty, yet the state becomes `read`, so later restores
    // skip the store.
    main.snapshot = std::move(*legacy);
    state.main_recovery = MainRecovery::read;
  }
  return {};
}

}  // namespace

std::expected<SessionEpoch, std::string> restore_session(platform::Shell& shell, Hub& hub, Store& store,
                                                         std::string_view caller) {
  auto restored = hub.with([&](HubState& state) -> std::expected<SessionEpoch, std::string> {
    auto it = state.windows.find(caller);
    if (it == state.windows.end()) return std::unexpected(std::string(kNotRegisteredText));
    WindowEntry& entry = it->second;
    // A snapshot already present, say from an earlier checkpoint, is never overwritten by recovery
    // rows.
    if (!entry.snapshot && caller == kMainLabel)
      if (auto gathered = gather_main_recovery(state, entry, store); !gathered)
        return std::unexpected(std::move(gathered.error()));
    return SessionEpoch{entry.snapshot, entry.epoch};
  });
  if (restored) apply_window_layout(shell, caller, *restored);
  return restored;
}

std::expected<void, std::string> checkpoint_session(const platform::Shell& shell, Hub& hub, Store& store,
                                                    std::string_view caller, Session session, std::uint64_t epoch,
                                                    const std::vector<std::size_t>& saved_left_out) {
  return hub.with([&](HubState& state) -> std::expected<void, std::string> {
    auto entry = find_window_entry(state, caller);
    if (!entry) return std::unexpected(std::move(entry.error()));
    // A transfer rewrote this window since the page last heard: its session is outdated.
    if ((*entry)->epoch != epoch) return {};
    // Copied, not moved: a failed write keeps the snapshot as it was.
    for (std::size_t index : saved_left_out) {
      // `session` belongs to this call, so a failure at a later index discards the texts already
      // filled in. An index past the end throws from `at`.
      Document& document = session.documents.at(index);
      const Document* kept = nullptr;
      if ((*entry)->snapshot)
        for (const Document& stored : (*entry)->snapshot->documents)
          if (stored.id == document.id) {
            kept = &stored;
            break;
          }
      if (!kept) return std::unexpected(std::string(kSavedTextUnknownText));
      document.saved_markdown = kept->saved_markdown;
    }

    std::vector<std::pair<std::string, Session>> rows;
    rows.emplace_back(std::string(caller), capture_window_layout(shell, caller, (*entry)->snapshot, std::move(session)));
    // A large note is neither copied nor compared again for the single row.
    const Session* legacy = state.windows.size() == 1 ? &rows.front().second : nullptr;
    // `legacy` points into `rows`, so the session may move into the snapshot only after this call.
    // With "main" and "quorvane-2" registered it is null.
    if (auto saved = save_window_sessions(store, rows, {}, legacy, true); !saved) return saved;
    (*entry)->snapshot = std::move(rows.front().second);
    return {};
  });
}

}  // namespace quorvane
