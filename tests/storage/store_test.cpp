#include "storage/store.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace quorvane {
namespace {

namespace fs = std::filesystem;

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/quorvane-store-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  // Runs after the test body has ended and its local store is gone. Removing the whole folder also
  // takes the -wal and -shm files that SQLite puts beside the database.
  void TearDown() override { fs::remove_all(folder_); }

  fs::path path() const { return folder_ / "quorvane.sqlite"; }

  // Gives null after recording a failure, because a helper that returns a value cannot use ASSERT.
  // Callers assert on the pointer before using it.
  std::shared_ptr<Store> open() {
    auto store = open_store(path());
    EXPECT_TRUE(store.has_value()) << store.error();
    return store ? *store : nullptr;
  }

  // The callbacks passed here return nothing and check their own statements, so the outer result
  // fails only when the store could not run them.
  template <class F>
  auto with(Store& store, F&& f) {
    auto result = store.with(std::forward<F>(f));
    EXPECT_TRUE(result.has_value()) << result.error();
    return *result;
  }

  fs::path folder_;
};

TEST_F(StoreTest, FreshStoreHasTheSchemaInWalWithFullSyncAndUserVersion1) {
  auto store = open();
  ASSERT_TRUE(store);
  with(*store, [](StoreConnection& db) {
    auto tables = db.query_texts("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
    EXPECT_EQ(tables.value(), (std::vector<std::string>{"recent_files", "recovery", "save_journal", "settings", "window_recovery"}));
    EXPECT_EQ(db.query_text("PRAGMA journal_mode").value(), "wal");
    EXPECT_EQ(db.query_text("PRAGMA synchronous").value(), "2");  // FULL
    EXPECT_EQ(db.query_text("PRAGMA user_version").value(), "1");
    EXPECT_EQ(db.query_text("PRAGMA busy_timeout").value(), "5000");
    // SQLite keeps the text of the CREATE statement, so this pins the columns and the check. With
    // id as primary key and fixed to 1, the table can hold one row at most.
    auto columns = db.query_texts("SELECT sql FROM sqlite_master WHERE name='recovery'");
    EXPECT_EQ(columns.value().at(0),
              "CREATE TABLE recovery (id INTEGER PRIMARY KEY CHECK(id=1), payload TEXT NOT NULL)");
  });
}

// Large pages for a new store; a store made with the default pages keeps them and its rows.
TEST_F(StoreTest, NewStoresHaveLargePagesAndEarlierOnesKeepTheirs) {
  {
    auto store = open();
    ASSERT_TRUE(store);
    with(*store, [](StoreConnection& db) {
      EXPECT_EQ(db.query_text("PRAGMA page_size").value(), "65536");
      // The limit counts pages, so it goes with the page size: 64 pages of 65536 bytes are 4 MiB,
      // the same amount of log as 1024 pages of 4096 bytes for the earlier store below.
      EXPECT_EQ(db.query_text("PRAGMA wal_autocheckpoint").value(), "64");
    });
  }
  // The scope above has closed the store. All three files go, since a log left behind could be
  // taken for part of the next database; removing one that is already gone is no error.
  fs::remove(path());
  fs::remove(path().string() + "-wal");
  fs::remove(path().string() + "-shm");
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path().c_str(), &raw), SQLITE_OK);
  // The page size comes first because it is fixed once the database is in WAL mode or has content.
  ASSERT_EQ(sqlite3_exec(raw,
                         "PRAGMA page_size=4096; PRAGMA journal_mode=WAL;"
                         "CREATE TABLE settings (key TEXT PRIMARY KEY, payload TEXT NOT NULL);"
                         "INSERT INTO settings VALUES('search', '{}');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);
  auto earlier = open();
  ASSERT_TRUE(earlier);
  with(*earlier, [](StoreConnection& db) {
    EXPECT_EQ(db.query_text("PRAGMA page_size").value(), "4096");
    EXPECT_EQ(db.query_text("PRAGMA wal_autocheckpoint").value(), "1024");
    EXPECT_EQ(db.query_text("SELECT payload FROM settings WHERE key=?1", {"search"}).value(), "{}");
  });
}

// Opening sets user_version without regard to the stored value: the 7 written here is 1 again
// after the second open, while the row stays.
TEST_F(StoreTest, ReopeningKeepsRowsAndWritesUserVersionAgain) {
  {
    auto store = open();
    ASSERT_TRUE(store);
    with(*store, [](StoreConnection& db) {
      EXPECT_TRUE(db.execute("INSERT INTO settings(key,payload) VALUES(?1,?2)", {"search", "{\"a\":1}"}));
      EXPECT_TRUE(db.execute("PRAGMA user_version=7"));
    });
  }
  auto again = open();
  ASSERT_TRUE(again);
  with(*again, [](StoreConnection& db) {
    EXPECT_EQ(db.query_text("SELECT payload FROM settings WHERE key=?1", {"search"}).value(), "{\"a\":1}");
    EXPECT_EQ(db.query_text("PRAGMA user_version").value(), "1");
  });
}

// Opening leaves an existing table alone even when its columns differ, and does not report it. The
// mismatch appears only when a statement names a missing column.
TEST_F(StoreTest, ExistingTablesWithOtherColumnsOpenAndTheFirstMisfitStatementFails) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path().c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE settings (name TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);

  auto store = open();
  ASSERT_TRUE(store);
  with(*store, [](StoreConnection& db) {
    auto r = db.execute("INSERT INTO settings(key,payload) VALUES('appearance',?1)", {"{}"});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "table settings has no column named key");
  });
}

TEST_F(StoreTest, StatementsBindPositionallyAndTellAMissingRowFromAFailure) {
  auto store = open();
  ASSERT_TRUE(store);
  with(*store, [](StoreConnection& db) {
    EXPECT_TRUE(db.execute("INSERT INTO recent_files(path,opened_at) VALUES(?1,?2)", {"/b.md", std::int64_t{20}}));
    // The number after the question mark selects the value, not its position in the text: the path
    // takes the second value, /a.md, and opened_at takes 30. That is later than 20, so /a.md is
    // listed first.
    EXPECT_TRUE(db.execute("INSERT INTO recent_files(path,opened_at) VALUES(?2,?1)", {std::int64_t{30}, "/a.md"}));
    EXPECT_EQ(db.query_texts("SELECT path FROM recent_files ORDER BY opened_at DESC,path").value(),
              (std::vector<std::string>{"/a.md", "/b.md"}));
    EXPECT_EQ(db.query_text("SELECT opened_at FROM recent_files WHERE path=?1", {"/b.md"}).value(), "20");

    // No row is a success holding an empty optional; the missing table below fails the outer
    // result instead.
    auto missing = db.query_text("SELECT payload FROM settings WHERE key='appearance'");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->has_value());

    auto failure = db.query_text("SELECT payload FROM nowhere");
    ASSERT_FALSE(failure);
    EXPECT_EQ(failure.error(), "no such table: nowhere");

    // A text declaring parameters is refused without them, and the reverse.
    EXPECT_FALSE(db.execute("DELETE FROM recent_files WHERE path=?1"));
    // Without the refusal this statement would delete all rows. The count of 2 that follows shows
    // that neither DELETE ran.
    EXPECT_FALSE(db.execute("DELETE FROM recent_files", {"/a.md"}));
    EXPECT_EQ(db.query_texts("SELECT path FROM recent_files").value().size(), 2u);

    auto check = db.execute("INSERT INTO recovery(id,payload) VALUES(2,'{}')");
    ASSERT_FALSE(check);
    EXPECT_EQ(check.error(), "CHECK constraint failed: id=1");
  });
}

TEST_F(StoreTest, TransactionsKeepChangesOnlyWhenCommitted) {
  auto store = open();
  ASSERT_TRUE(store);
  auto count = [](StoreConnection& db) { return db.query_text("SELECT count(*) FROM window_recovery").value().value(); };
  with(*store, [&](StoreConnection& db) {
    {  // the second statement fails: the first one's row goes too
      auto tx = StoreTransaction::begin(db);
      ASSERT_TRUE(tx);
      EXPECT_TRUE(db.execute("INSERT INTO window_recovery(label,payload) VALUES('main','{}')"));
      // NULL breaks the NOT NULL rule of payload. SQLite undoes only this statement and keeps the
      // transaction open, so the row of the first insert disappears only because the scope ends
      // without a commit.
      EXPECT_FALSE(db.execute("INSERT INTO window_recovery(label,payload) VALUES('x',NULL)"));
    }
    EXPECT_FALSE(db.in_transaction());
    EXPECT_EQ(count(db), "0");
    {  // abandoned without a commit
      auto tx = StoreTransaction::begin(db);
      ASSERT_TRUE(tx);
      EXPECT_TRUE(db.execute("INSERT INTO window_recovery(label,payload) VALUES('main','{}')"));
    }
    EXPECT_EQ(count(db), "0");
    {
      auto tx = StoreTransaction::begin(db);
      ASSERT_TRUE(tx);
      EXPECT_TRUE(db.execute("INSERT INTO window_recovery(label,payload) VALUES('main','{}')"));
      // After a commit the end of the scope must not undo anything, which the count of 1 below
      // confirms.
      EXPECT_TRUE(tx->commit());
    }
    EXPECT_EQ(count(db), "1");
  });
}

// A batch opens no transaction of its own: a is kept, the failing SELECT ends the run and b is
// never inserted. Callers that need all or nothing have to wrap it in a transaction.
TEST_F(StoreTest, BatchStopsAtTheFirstFailureAndKeepsWhatRanBefore) {
  auto store = open();
  ASSERT_TRUE(store);
  with(*store, [](StoreConnection& db) {
    auto r = db.execute_batch(
        "INSERT INTO settings(key,payload) VALUES('a','1'); SELECT * FROM nowhere; "
        "INSERT INTO settings(key,payload) VALUES('b','2');");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "no such table: nowhere");
    EXPECT_EQ(db.query_texts("SELECT key FROM settings").value(), (std::vector<std::string>{"a"}));
  });
}

TEST_F(StoreTest, AThrowInsideBreaksTheLockForGood) {
  auto store = open();
  ASSERT_TRUE(store);
  // The exception still reaches the caller; the store only marks its lock as broken on the way
  // out.
  EXPECT_THROW((void)store->with([](StoreConnection&) -> int { throw std::runtime_error("unexpected"); }),
               std::runtime_error);
  EXPECT_TRUE(store->poisoned());
  // Shows that the refusal comes before the callback, so no statement can run on a store left in
  // an unknown state.
  bool ran = false;
  auto next = store->with([&](StoreConnection& db) {
    ran = true;
    return db.execute("DELETE FROM settings");
  });
  ASSERT_FALSE(next);
  EXPECT_EQ(next.error(), "poisoned lock: another task failed inside");
  EXPECT_FALSE(ran);
}

TEST_F(StoreTest, OpenFailuresAreTexts) {
  struct Case {
    std::string name;
    fs::path path;
    std::string expected;
  };
  // The NUL path is built with an explicit length of 4, because a plain literal would end at the
  // NUL and name an ordinary file "a". The byte 0xff cannot occur in UTF-8. Both are refused with
  // the store's own texts, while the first two cases carry SQLite's.
  const Case cases[] = {
      {"missing folder", folder_ / "absent" / "quorvane.sqlite", "unable to open database file"},
      {"a folder in the file's place", folder_, "unable to open database file"},
      {"NUL", fs::path(folder_.native() + std::string("/a\0b", 4)),
       "the store path contains a NUL character"},
      {"not UTF-8", folder_ / "caf\xff.sqlite", "the store path is not valid UTF-8 text"},
  };
  for (const auto& c : cases) {
    auto store = open_store(c.path);
    ASSERT_FALSE(store) << c.name;
    EXPECT_EQ(store.error(), c.expected) << c.name;
  }
}

TEST_F(StoreTest, AWriteLockHeldElsewhereIsWaitedForFiveSecondsThenBusy) {
  auto store = open();
  ASSERT_TRUE(store);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path().c_str(), &other), SQLITE_OK);
  // IMMEDIATE takes the write lock at once, without waiting for a first write, so the store's
  // insert is certain to meet it.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  auto started = std::chrono::steady_clock::now();
  auto r = store->with([](StoreConnection& db) { return db.execute("INSERT INTO settings(key,payload) VALUES('a','1')"); });
  auto waited = std::chrono::steady_clock::now() - started;
  // The second connection is released before the assertions, since a failing ASSERT leaves the
  // test at once and would skip the cleanup.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "database is locked");
  // The busy timeout is 5000 ms; the lower bound of 4500 leaves room for timer inaccuracy and
  // still rules out an immediate failure.
  EXPECT_GE(waited, std::chrono::milliseconds(4500));
}

}  // namespace
}  // namespace quorvane
