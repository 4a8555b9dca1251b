/*
 * Times session checkpoints of a large note through the whole message path, then a separate WAL
 * checkpoint of the store. It prints the figures and asserts nothing, so slow runs do not fail.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "windows/hub_host.hpp"

namespace quorvane {
namespace {

using namespace hub_testing;

TEST(ZzTiming, CheckpointOfALargeNote) {
  HubHost host;
  host.invoke("main", "restore_session");
  // With automatic WAL checkpoints off, the rounds do not include that work and it is left for the
  // explicit checkpoint at the end.
  if (std::getenv("NO_AUTO")) (void)host.store->with([](StoreConnection& db) { return db.execute("PRAGMA wal_autocheckpoint=0"); });
  std::string text;
  while (text.size() < (5u << 20)) text += "Some words of a paragraph, with \"quotes\" and a tab\tand é ü 中文 text.\n";
  Document d = doc("a");
  d.markdown = text + "x";
  // Current and saved text differ by one character, so the note is modified and carries two texts
  // of at least 5 MiB each.
  d.saved_markdown = text;
  Session s = session_of({d}, "a");
  std::string message = R"({"cmd":"checkpoint_session","payload":{"session":)" + session_text(s) + R"(,"epoch":0}})";
  for (int round = 0; round < 6; ++round) {
    auto t0 = std::chrono::steady_clock::now();
    auto result = host.shell.send_message("main", message);
    auto t1 = std::chrono::steady_clock::now();
    std::printf("TIMING checkpoint %.1f ms answers %d\n", std::chrono::duration<double, std::milli>(t1 - t0).count(), result.answers);
  }
  auto t0 = std::chrono::steady_clock::now();
  (void)host.store->with([](StoreConnection& db) { return db.execute("PRAGMA wal_checkpoint(PASSIVE)"); });
  auto t1 = std::chrono::steady_clock::now();
  std::printf("TIMING wal checkpoint %.1f ms\n", std::chrono::duration<double, std::milli>(t1 - t0).count());
}

}  // namespace
}  // namespace quorvane
