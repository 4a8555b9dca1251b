/*
 * Stores sessions as JSON rows and brings them back: one row per window label in window_recovery,
 * and a single copy under id 1 in recovery. Saving writes both tables and updates the save journal
 * in one transaction, so they change together or not at all. Consolidation reads the window rows,
 * merges them in memory and replaces them with one "main" row. A failing database step returns its
 * error before the commit is reached.
 */
#include "storage/recovery.hpp"

#include <unordered_set>

#include "core/records_json.hpp"
#include "storage/save_journal.hpp"
#include "storage/store.hpp"

namespace quorvane {
namespace {

constexpr std::string_view kUpsertWindow =
    "INSERT INTO window_recovery(label,payload) VALUES(?1,?2) ON CONFLICT(label) DO UPDATE SET "
    "payload=excluded.payload";
constexpr std::string_view kDeleteWindow = "DELETE FROM window_recovery WHERE label=?1";
constexpr std::string_view kUpsertLegacy =
    "INSERT INTO recovery(id,payload) VALUES(1,?1) ON CONFLICT(id) DO UPDATE SET payload=excluded.payload";
// The order decides the merge: the first row supplies the active document and wins when two
// windows hold the same document, so "main" goes ahead even of labels that sort before it, such as
// "a".
constexpr std::string_view kSelectWindows =
    "SELECT payload FROM window_recovery ORDER BY CASE WHEN label='main' THEN 0 ELSE 1 END,label";
constexpr std::string_view kDeleteWindows = "DELETE FROM window_recovery";
constexpr std::string_view kInsertMain = "INSERT INTO window_recovery(label,payload) VALUES('main',?1)";
constexpr std::string_view kSelectLegacy = "SELECT payload FROM recovery WHERE id=1";

constexpr std::string_view kWindowRowUnreadable = "Window recovery could not be read: ";
constexpr std::string_view kLegacyRowUnreadable = "Recovery data could not be read: ";

std::string session_json(const Session& session) {
  // Room for the notes and their escapes at once: grown by doubling, a large note's row
  // would be held twice while it is copied over.
  std::size_t size = 4096;
  // Both texts of a document are counted, and the eighth added below is for escapes. Two texts of
  // 40,000 bytes give 84,096, so 94,608 bytes are reserved; a longer result still fits, by
  // growing.
  for (const auto& document : session.documents) size += document.markdown.size() + document.saved_markdown.size();
  std::string out;
  out.reserve(size + size / 8);
  serialize_session(out, session);
  return out;
}

}  // namespace

std::expected<void, std::string> save_window_sessions(Store& store,
                                                      const std::vector<std::pair<std::string, Session>>& upserts,
                                                      const std::vector<std::string>& deletes,
                                                      const Session* legacy, bool from_page) {
  return store.with([&](StoreConnection& db) -> std::expected<void, std::string> {
    auto transaction = StoreTransaction::begin(db);
    if (!transaction) return std::unexpected(std::move(transaction.error()));
    // A checkpoint's legacy row is its window's row: a large note is written out once.
    std::optional<std::string> legacy_payload;
    for (const auto& [label, session] : upserts) {
      std::string payload = session_json(session);
      if (auto r = db.execute(kUpsertWindow, {label, payload}); !r) return r;
      // Runs on the same connection inside this transaction, so a journal row is dropped only if
      // the session that settles it is stored too.
      if (auto r = note_stored_session(db, session, from_page); !r) return r;
      // The address test comes first because it spares comparing whole texts. The payload can be
      // moved because its window row is already written.
      if (legacy && !legacy_payload && (&session == legacy || session == *legacy)) legacy_payload = std::move(payload);
    }
    for (const auto& label : deletes)
      if (auto r = db.execute(kDeleteWindow, {label}); !r) return r;
    if (legacy) {
      if (!legacy_payload) legacy_payload = session_json(*legacy);
      if (auto r = db.execute(kUpsertLegacy, {*legacy_payload}); !r) return r;
    }
    return transaction->commit();
  });
}

Session merge_recovered_sessions(const std::vector<Session>& sessions) {
  Session merged;
  if (sessions.empty()) return merged;
  merged = sessions.front();
  std::unordered_set<std::string> ids;
  for (const auto& document : merged.documents) ids.insert(document.id);
  // A repeated id is skipped, so the earliest copy wins: documents [1,2] and [2,3] merge to
  // [1,2,3], with 2 taken from the first session.
  for (std::size_t i = 1; i < sessions.size(); ++i)
    for (const auto& document : sessions[i].documents)
      if (ids.insert(document.id).second) merged.documents.push_back(document);
  // The active id may belong to a document that only a later session brought in, and then it
  // stays. An id found nowhere falls back to the first document, or to empty when there are none.
  if (!ids.contains(merged.active_id))
    merged.active_id = merged.documents.empty() ? std::string() : merged.documents.front().id;
  return merged;
}

std::expected<std::optional<Session>, std::string> consolidate_window_recovery(Store& store) {
  // Read, merge and rewrite under one hold of the lock: no checkpoint of
  // another window can fall between the read and the rewrite.
  return store.with([](StoreConnection& db) -> std::expected<std::optional<Session>, std::string> {
    auto payloads = db.query_texts(kSelectWindows);
    if (!payloads) return std::unexpected(std::move(payloads.error()));
    // Every row is read before anything is written, so one bad row changes nothing.
    std::vector<Session> sessions;
    sessions.reserve(payloads->size());
    for (const auto& payload : *payloads) {
      auto session = visit_session_json(payload);
      if (!session) return std::unexpected(std::string(kWindowRowUnreadable) + session.error());
      sessions.push_back(std::move(*session));
    }
    if (sessions.empty()) return std::nullopt;
    Session merged = merge_recovered_sessions(sessions);

    auto transaction = StoreTransaction::begin(db);
    if (!transaction) return std::unexpected(std::move(transaction.error()));
    // Has to precede the insert: labels are unique and kInsertMain has no conflict clause, so an
    // existing "main" row would make it fail.
    if (auto r = db.execute(kDeleteWindows); !r) return std::unexpected(std::move(r.error()));
    if (auto r = db.execute(kInsertMain, {session_json(merged)}); !r) return std::unexpected(std::move(r.error()));
    if (auto r = transaction->commit(); !r) return std::unexpected(std::move(r.error()));
    return merged;
  });
}

std::expected<std::optional<Session>, std::string> load_legacy_recovery(Store& store) {
  auto payload = store.with([](StoreConnection& db) { return db.query_text(kSelectLegacy); });
  if (!payload) return std::unexpected(std::move(payload.error()));
  // The outer result reports a failed query, the inner optional an absent row.
  if (!*payload) return std::nullopt;
  // Parsed after the lock is released.
  auto session = visit_session_json(**payload);
  if (!session) return std::unexpected(std::string(kLegacyRowUnreadable) + session.error());
  return std::move(*session);
}

}  // namespace quorvane
