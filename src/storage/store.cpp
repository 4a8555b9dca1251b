/*
 * Wraps one SQLite connection and the shaping of its file. Opening checks the path, opens the
 * handle, sets the page size, runs the schema batch, tunes the checkpoint and only then hands the
 * connection to a Store. Afterwards the execute and query methods share one path: prepare checks
 * and binds the parameters, step_all runs the statement to its end, and the Statement handle
 * finalises it on each way out. SQLite's failures come back as message text, and a transaction
 * that was not committed is rolled back by its destructor.
 */
#include "storage/store.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>

#include "core/str_cat.hpp"
#include "core/unicode_text.hpp"

namespace quorvane {
namespace {

// Read-write, create, URI names, and no per-connection mutex: the store's lock
// is the only guard.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
// 0x2 for read-write, 0x4 for create, 0x40 for URI names and 0x8000 for no mutex add up to 0x8046.
static_assert(kOpenFlags == 0x8046);

// How long a call waits for a lock held by another connection before it fails as busy.
constexpr int kBusyTimeoutMs = 5000;

// Run at every open, so each table is created only if absent. WAL mode stays with the file, but
// synchronous belongs to the connection and must be set each time. CHECK(id=1) holds recovery to a
// single row.
constexpr std::string_view kSchemaBatch =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;\n"
    "          CREATE TABLE IF NOT EXISTS recovery (id INTEGER PRIMARY KEY CHECK(id=1), payload TEXT NOT NULL);\n"
    "          CREATE TABLE IF NOT EXISTS recent_files (path TEXT PRIMARY KEY, opened_at INTEGER NOT NULL);\n"
    "          CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, payload TEXT NOT NULL);\n"
    "          CREATE TABLE IF NOT EXISTS window_recovery (label TEXT PRIMARY KEY, payload TEXT NOT NULL);\n"
    "          PRAGMA user_version=1;";
// Pins the length of the text, spaces and line breaks included: an edit that changes it must
// change this number too.
static_assert(kSchemaBatch.size() == 487);

// A checkpoint of a large note rewrites two rows of many MiB: with 64 KiB pages SQLite
// writes and syncs a sixteenth of the pages it would with the default 4 KiB, about half
// the time. The size takes effect only when the file is created; a store made earlier
// keeps its pages. The WAL is checkpointed after the same 4 MiB as with the default.
constexpr std::string_view kPageSize = "PRAGMA page_size=65536";
constexpr std::int64_t kCheckpointBytes = 4 << 20;

// Our own bookkeeping beside the four tables: what saves wrote that the stored
// session may not know yet (storage/save_journal.cpp).
constexpr std::string_view kSaveJournalTable =
    "CREATE TABLE IF NOT EXISTS save_journal (document TEXT PRIMARY KEY, path TEXT NOT NULL, replaced TEXT, "
    "written TEXT, temporary TEXT, seen INTEGER NOT NULL DEFAULT 0)";

// With the finalising in the deleter, early error returns release their statement as well.
struct Finalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

// SQLite owns the message and may overwrite it at the next call on the connection, so it is copied
// at once.
std::string error_of(sqlite3* db) { return sqlite3_errmsg(db); }

// For failures without a connection to describe them.
std::string describe_code(int code) { return str_cat("SQLite error code ", code, ": ", sqlite3_errstr(code)); }

// Gives back a statement with its values bound but not yet stepped. The bound texts are views, so
// the caller's values must live until the statement is finalised.
std::expected<Statement, std::string> prepare(sqlite3* db, std::string_view sql, StoreParams params) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK)
    return std::unexpected(error_of(db));
  Statement stmt(raw);
  // SQLite reports success with a null statement for text that is empty or only a comment.
  if (!stmt) return std::unexpected(std::string("the statement text holds no statement"));
  int expected = sqlite3_bind_parameter_count(stmt.get());
  // SQLite would read an unbound parameter as NULL without complaint, so a wrong count is refused
  // here. The count is the highest parameter number: ?1 used twice still expects one value.
  if (expected != static_cast<int>(params.size()))
    return std::unexpected(
        str_cat("the statement expects ", expected, " parameters, but ", params.size(), " were given"));
  // SQLite numbers parameters from 1, not 0.
  int index = 1;
  for (const auto& param : params) {
    int rc = SQLITE_OK;
    if (const auto* text = std::get_if<std::string_view>(&param))
      // The values outlive the statement, which is finalised inside the call.
      rc = sqlite3_bind_text64(stmt.get(), index, text->data(), text->size(), SQLITE_STATIC, SQLITE_UTF8);
    else
      rc = sqlite3_bind_int64(stmt.get(), index, std::get<std::int64_t>(param));
    if (rc != SQLITE_OK) return std::unexpected(error_of(db));
    ++index;
  }
  return stmt;
}

// The text is asked for before its length, because fetching it may convert the value and change
// the byte count. Taking the length from SQLite keeps NUL characters inside the text.
std::string column_text(sqlite3_stmt* stmt, int column = 0) {
  const auto* text = sqlite3_column_text(stmt, column);
  if (!text) return {};
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

// Steps to completion, handing each row to on_row.
template <class OnRow>
std::expected<void, std::string> step_all(sqlite3* db, sqlite3_stmt* stmt, OnRow&& on_row) {
  while (true) {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return {};
    // Rows may already have gone to on_row when a later step fails; the query methods then return
    // the error and drop what they gathered.
    if (rc != SQLITE_ROW) return std::unexpected(error_of(db));
    on_row(stmt);
  }
}

}  // namespace

// This form of close accepts a connection with unfinished statements and puts off the real closing
// until they are finalised.
void StoreConnection::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

std::expected<void, std::string> StoreConnection::execute(std::string_view sql, StoreParams params) {
  auto stmt = prepare(db_.get(), sql, params);
  if (!stmt) return std::unexpected(std::move(stmt.error()));
  return step_all(db_.get(), stmt->get(), [](sqlite3_stmt*) {});
}

std::expected<std::optional<std::string>, std::string> StoreConnection::query_text(std::string_view sql,
                                                                                   StoreParams params) {
  auto stmt = prepare(db_.get(), sql, params);
  if (!stmt) return std::unexpected(std::move(stmt.error()));
  std::optional<std::string> first;
  auto done = step_all(db_.get(), stmt->get(), [&](sqlite3_stmt* s) {
    // Later rows are stepped over but not kept. A NULL in the first row gives an empty string,
    // which differs from the empty optional of no row at all.
    if (!first) first = column_text(s);
  });
  if (!done) return std::unexpected(std::move(done.error()));
  return first;
}

std::expected<std::vector<std::string>, std::string> StoreConnection::query_texts(std::string_view sql,
                                                                                  StoreParams params) {
  auto stmt = prepare(db_.get(), sql, params);
  if (!stmt) return std::unexpected(std::move(stmt.error()));
  std::vector<std::string> rows;
  auto done = step_all(db_.get(), stmt->get(), [&](sqlite3_stmt* s) { rows.push_back(column_text(s)); });
  if (!done) return std::unexpected(std::move(done.error()));
  return rows;
}

std::expected<std::vector<std::vector<std::string>>, std::string> StoreConnection::query_rows(std::string_view sql,
                                                                                              int columns,
                                                                                              StoreParams params) {
  auto stmt = prepare(db_.get(), sql, params);
  if (!stmt) return std::unexpected(std::move(stmt.error()));
  std::vector<std::vector<std::string>> rows;
  auto done = step_all(db_.get(), stmt->get(), [&](sqlite3_stmt* s) {
    auto& row = rows.emplace_back();
    // The count must not exceed the columns the statement answers, since SQLite leaves the result
    // of an index out of range undefined.
    for (int column = 0; column < columns; ++column) row.push_back(column_text(s, column));
  });
  if (!done) return std::unexpected(std::move(done.error()));
  return rows;
}

// Opens no transaction of its own: statements that ran before a failure keep their effect unless
// the caller has one open.
std::expected<void, std::string> StoreConnection::execute_batch(std::string_view sql) {
  const char* next = sql.data();
  const char* end = sql.data() + sql.size();
  while (next < end) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db_.get(), next, static_cast<int>(end - next), &raw, &tail) != SQLITE_OK)
      return std::unexpected(error_of(db_.get()));
    Statement stmt(raw);
    // Moved on before the null check, as the continue below would otherwise prepare the same text
    // forever.
    next = tail;
    if (!stmt) continue;  // white space or a comment between statements
    // Stepped once: the journal-mode pragma answers a row, which is ignored.
    int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return std::unexpected(error_of(db_.get()));
  }
  return {};
}

// SQLite turns autocommit off from BEGIN until the transaction ends, so zero means one is open.
bool StoreConnection::in_transaction() const { return sqlite3_get_autocommit(db_.get()) == 0; }

// Deferred means that no database lock is taken until the first read or write. The result points
// at the connection, which must outlive it.
std::expected<StoreTransaction, std::string> StoreTransaction::begin(StoreConnection& connection) {
  if (auto r = connection.execute("BEGIN DEFERRED"); !r) return std::unexpected(std::move(r.error()));
  return StoreTransaction(connection);
}

std::expected<void, std::string> StoreTransaction::commit() {
  if (!connection_) return std::unexpected(std::string("the transaction has already ended"));
  auto r = connection_->execute("COMMIT");
  // A failed commit leaves the rollback to the destructor.
  if (r) connection_ = nullptr;
  return r;
}

// Some errors make SQLite roll back by itself, and a second ROLLBACK would fail, hence the
// question first. A destructor has no way to report, so the result is dropped.
StoreTransaction::~StoreTransaction() {
  if (connection_ && connection_->in_transaction()) (void)connection_->execute("ROLLBACK");
}

std::expected<std::shared_ptr<Store>, std::string> open_store(const std::filesystem::path& path) {
  const std::string& name = path.native();
  // The name goes to SQLite as a C string, which would end at the NUL and open a different file.
  if (name.find('\0') != std::string::npos)
    return std::unexpected(std::string("the store path contains a NUL character"));
  if (!is_valid_utf8(name)) return std::unexpected(std::string("the store path is not valid UTF-8 text"));

  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &raw, kOpenFlags, nullptr);
  // Owned before the code is checked, because a failed open usually still gives a handle that must
  // be closed. Without a handle there is no connection to ask, and the bare code is described
  // instead.
  StoreConnection::Handle db(raw);
  if (!db) return std::unexpected(describe_code(rc));
  if (rc != SQLITE_OK) return std::unexpected(error_of(db.get()));
  sqlite3_extended_result_codes(db.get(), 1);
  if (sqlite3_busy_timeout(db.get(), kBusyTimeoutMs) != SQLITE_OK) return std::unexpected(error_of(db.get()));

  StoreConnection connection(std::move(db));
  // Has to come before the batch: creating the tables and entering WAL mode fix the page size of a
  // new file.
  if (auto r = connection.execute(kPageSize); !r) return std::unexpected(std::move(r.error()));
  if (auto r = connection.execute_batch(kSchemaBatch); !r) return std::unexpected(std::move(r.error()));
  auto page = connection.query_text("PRAGMA page_size");
  if (!page) return std::unexpected(std::move(page.error()));
  // The limit is counted in pages, so it follows the size the file really has: 4194304 / 65536
  // gives 64 pages, and 4194304 / 4096 gives 1024. The floor of 512, SQLite's smallest page, also
  // keeps text that reads as 0 from dividing by zero.
  const std::int64_t pages = kCheckpointBytes / std::max<std::int64_t>(512, std::atoll(page->value_or("4096").c_str()));
  if (auto r = connection.execute(str_cat("PRAGMA wal_autocheckpoint=", pages)); !r)
    return std::unexpected(std::move(r.error()));
  if (auto r = connection.execute(kSaveJournalTable); !r) return std::unexpected(std::move(r.error()));
  return std::make_shared<Store>(std::move(connection));
}

// The view is of a constant literal, so it stays valid for the whole run.
std::string_view store_schema_batch() { return kSchemaBatch; }

}  // namespace quorvane
