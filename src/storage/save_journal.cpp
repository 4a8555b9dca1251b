/*
 * Tracks saves that a stored session may not yet reflect, in one row per document with the file's
 * revision before and after and the temporary file's name. Once a stored session carries the
 * written revision, note_stored_session can drop the row. remove_save_leftovers deletes temporary
 * files, and apply_unheard_saves brings a session up to what is on disk. The cleanup has to come
 * first, because applying can delete rows whose temporary names it still needs.
 */
#include "storage/save_journal.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "platform/files.hpp"
#include "storage/document_file.hpp"
#include "storage/store.hpp"

namespace quorvane {
namespace {

// A second record of the same save (the same hidden name) keeps what checkpoints noted since the first.
constexpr std::string_view kRecord =
    "INSERT INTO save_journal(document,path,replaced,written,temporary,seen) "
    "VALUES(?1,?2,nullif(?3,''),nullif(?4,''),nullif(?5,''),0) "
    "ON CONFLICT(document) DO UPDATE SET path=excluded.path,replaced=excluded.replaced,written=excluded.written,"
    "temporary=excluded.temporary,"
    "seen=CASE WHEN save_journal.temporary IS excluded.temporary THEN save_journal.seen ELSE 0 END";
constexpr std::string_view kForget = "DELETE FROM save_journal WHERE document=?1";
constexpr std::string_view kAny = "SELECT 1 FROM save_journal LIMIT 1";
// IS NOT also holds when replaced is NULL, where <> would keep the row. If replaced equals
// written, the revision cannot tell a session from before the save from one after it, so the row
// stays.
constexpr std::string_view kSettle =
    "DELETE FROM save_journal WHERE document=?1 AND written=?2 AND replaced IS NOT ?2";
// Marks that the page stored a session still based on the old revision after the save was
// recorded, so its text may be newer than the file's.
constexpr std::string_view kSeen = "UPDATE save_journal SET seen=1 WHERE document=?1 AND replaced=?2";
constexpr std::string_view kLeftovers =
    "SELECT path,temporary,ifnull(written,'') FROM save_journal WHERE temporary IS NOT NULL";
// Once the temporary names are cleared, a row is of use only with two different revisions.
constexpr std::string_view kAfterLeftovers =
    "UPDATE save_journal SET temporary=NULL; DELETE FROM save_journal WHERE replaced IS NULL OR written IS NULL "
    "OR replaced=written;";
constexpr std::string_view kUnheard =
    "SELECT document,path,replaced,written,seen FROM save_journal WHERE replaced IS NOT NULL AND written IS NOT NULL";

std::string canonical_or_given(const std::string& path) {
  auto canonical = platform::canonical_path(path);
  return canonical ? *canonical : path;
}

// Ours beyond doubt: the name was recorded before the file existed, it has our
// pattern, it lies in the target's folder, nothing else links to it, and it
// holds the bytes the save wrote when those were known before it was named.
bool provably_ours(const std::string& target, const std::string& temporary, const std::string& written) {
  auto name = path_file_name(temporary);
  if (!name || !platform::is_hidden_temporary_name(*name)) return false;
  auto folder = path_folder(temporary);
  auto target_folder = path_folder(target);
  if (!folder || !target_folder || folder->empty()) return false;
  if (!platform::same_path(canonical_or_given(*folder), canonical_or_given(*target_folder))) return false;
  struct stat info {};
  // lstat looks at the name itself, so a symbolic link is refused rather than followed.
  if (::lstat(temporary.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) return false;
  if (written.empty()) return true;
  auto bytes = platform::read_all(temporary);
  return bytes && disk_revision(*bytes) == written;
}

}  // namespace

void StoreSaveJournal::record(const SaveRecord& record) {
  (void)store_.with([&](StoreConnection& db) {
    // Absent values travel as empty strings and nullif stores them as NULL, which the IS NULL
    // tests in the other statements rely on.
    return db.execute(kRecord, {record.document, record.path, record.replaced.value_or(""), record.written.value_or(""),
                            record.temporary.value_or("")});
  });
}

void StoreSaveJournal::forget(const std::string& document) {
  (void)store_.with([&](StoreConnection& db) { return db.execute(kForget, {document}); });
}

std::expected<void, std::string> note_stored_session(StoreConnection& db, const Session& session, bool from_page) {
  auto any = db.query_text(kAny);
  if (!any) return std::unexpected(std::move(any.error()));
  if (!*any) return {};
  for (const auto& document : session.documents) {
    if (!document.disk_revision) continue;
    // With a row from r1 to r2, a session at r2 deletes it, one at r1 sets seen only if the page
    // sent it, and one at r3 leaves it alone.
    if (auto r = db.execute(kSettle, {document.id, *document.disk_revision}); !r) return r;
    if (from_page)
      if (auto r = db.execute(kSeen, {document.id, *document.disk_revision}); !r) return r;
  }
  return {};
}

void remove_save_leftovers(Store& store) {
  auto rows = store.with([](StoreConnection& db) { return db.query_rows(kLeftovers, 3); });
  if (!rows || rows->empty()) return;
  // The files are looked at outside the store's lock.
  for (const auto& row : *rows)
    if (provably_ours(row[0], row[1], row[2])) ::unlink(row[1].c_str());
  (void)store.with([](StoreConnection& db) { return db.execute_batch(kAfterLeftovers); });
}

void apply_unheard_saves(Store& store, Session& session) {
  auto rows = store.with([](StoreConnection& db) { return db.query_rows(kUnheard, 5); });
  if (!rows) return;
  for (const auto& row : *rows) {
    const std::string& id = row[0];
    const std::string& replaced = row[2];
    const std::string& written = row[3];
    const bool later_text_stored = row[4] == "1";
    bool applied = false;
    for (Document& document : session.documents) {
      if (document.id != id || !document.path || document.disk_revision != replaced) continue;
      if (!platform::same_path(canonical_or_given(*document.path), row[1])) continue;
      auto on_disk = read_document(*document.path);
      // A file changed again since the save has another revision; the session then stays as it is
      // and the row is forgotten.
      if (!on_disk || on_disk->disk_revision != written) continue;
      // When later text was stored, only the saved side moves: the session's "abx" stays while its
      // saved text becomes the file's "abc". Copying the file's text here would lose that edit.
      if (!later_text_stored) {
        document.markdown = on_disk->markdown;
        document.encoding = on_disk->encoding;
        document.line_ending = on_disk->line_ending;
      }
      document.saved_markdown = std::move(on_disk->saved_markdown);
      document.saved_line_ending = std::move(on_disk->saved_line_ending);
      // The session now carries the written revision, which lets kSettle delete the row when the
      // session is next stored.
      document.disk_revision = std::move(on_disk->disk_revision);
      applied = true;
    }
    // Kept until the page stores the revision; anything else says nothing any more.
    if (!applied) (void)store.with([&](StoreConnection& db) { return db.execute(kForget, {id}); });
  }
}

}  // namespace quorvane
