/*
 * Tests the list of recently opened files, both through direct calls and through the answers that
 * commands give as JSON or error text. A StorageHost supplies the store for each test, and the
 * time is passed in as a function, so the order of entries doesn't depend on the real clock.
 */
#include "storage/recent_files.hpp"

#include <gtest/gtest.h>

#include "storage_host.hpp"

namespace quorvane::storage_tests {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// Gives a clock that stands still. The duration is captured by value, so the function may outlive
// the argument.
WallClock at(Clock::duration since_1970) {
  return [since_1970] { return Clock::time_point(since_1970); };
}

TEST(RecentFiles, NewestFirstThenByteOrderOfPath) {
  StorageHost host;
  Store& store = *host.store;
  // {path, time in ms}; remembering again moves a path up and keeps one row.
  const std::pair<const char*, int> remembered[] = {
      {"/docs/b.md", 1000}, {"/docs/a.md", 1000}, {"/docs/B.md", 1000}, {"\\\\?\\/docs/a.md", 2000}, {"", 500},
      {"/docs/c.md", 3000}, {"/docs/b.md", 4000},
  };
  for (auto [path, ms] : remembered) {
    auto done = store_remember_file(store, path, at(std::chrono::milliseconds(ms)));
    ASSERT_TRUE(done) << done.error();
  }
  auto list = recent_files(store);
  ASSERT_TRUE(list) << list.error();
  // The three entries at 1000 ms are ordered by byte: "B" (0x42) comes before "a" (0x61). The
  // prefixed path is kept as a separate entry.
  EXPECT_EQ(*list, (std::vector<std::string>{"/docs/b.md", "/docs/c.md", "\\\\?\\/docs/a.md", "/docs/B.md",
                                             "/docs/a.md", ""}));
  EXPECT_EQ(host.query("SELECT opened_at FROM recent_files WHERE path='/docs/b.md'"), "4000");
}

TEST(RecentFiles, TimeIsTruncatedToMillisecondsAndNeverBefore1970) {
  // 1,999,999 microseconds are 1999.999 ms, and the fraction is dropped, not rounded.
  EXPECT_EQ(unix_time_millis(Clock::time_point(1999999us)).value(), 1999);
  EXPECT_EQ(unix_time_millis(Clock::time_point(0ns)).value(), 0);
  // One nanosecond before 1970 is already an error; it isn't truncated to 0.
  EXPECT_EQ(unix_time_millis(Clock::time_point(-1ns)).error(), "second time provided was later than self");

  StorageHost host;
  EXPECT_EQ(store_remember_file(*host.store, "/a.md", at(-5s)).error(), "second time provided was later than self");
  EXPECT_EQ(recent_files(*host.store).value(), std::vector<std::string>());
}

TEST(RecentFiles, CommandAnswers) {
  StorageHost host;
  EXPECT_EQ(host.answer("recent_files"), "[]");
  EXPECT_EQ(host.answer("clear_recent_files"), "null");
  EXPECT_EQ(host.answer("remember_file", {{"path", "/x/\"q\".md"}}), "null");
  EXPECT_EQ(host.answer("remember_file", {{"path", "/x/\"q\".md"}}), "null");
  EXPECT_EQ(host.answer("recent_files"), R"(["/x/\"q\".md"])");
  EXPECT_EQ(host.answer("clear_recent_files"), "null");
  EXPECT_EQ(host.answer("recent_files"), "[]");
}

TEST(RecentFiles, TenThousandPathsAreAllKept) {
  StorageHost host;
  // One transaction around the inserts spares a commit for each of the 10,000 rows.
  host.exec("BEGIN");
  for (int i = 0; i < 10000; ++i)
    host.exec("INSERT INTO recent_files(path,opened_at) VALUES(?1,?2)", {"/f" + std::to_string(i), std::int64_t{i}});
  host.exec("COMMIT");
  auto list = recent_files(*host.store);
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->size(), 10000u);
  EXPECT_EQ(list->front(), "/f9999");
  EXPECT_EQ(list->back(), "/f0");
}

TEST(RecentFiles, StoreFailuresAreTheCommandsAnswers) {
  StorageHost host;
  host.exec("DROP TABLE recent_files");
  EXPECT_EQ(host.answer("remember_file", {{"path", "/a.md"}}), "error: no such table: recent_files");
  EXPECT_EQ(host.answer("recent_files"), "error: no such table: recent_files");
  // From here on the lock error must win over the missing table, which still isn't there.
  host.poison_store();
  for (const char* command : {"recent_files", "clear_recent_files"})
    EXPECT_EQ(host.answer(command), "error: poisoned lock: another task failed inside") << command;
}

}  // namespace
}  // namespace quorvane::storage_tests
