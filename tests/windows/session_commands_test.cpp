/*
 * Covers how a window's session is stored and given back. checkpoint_session writes a session to
 * the window's row and keeps it as the snapshot in the hub; restore_session answers from that
 * snapshot, and only the first restore of "main" reads the stored rows. An epoch sent with each
 * checkpoint must match the one in the window's entry, or nothing is stored. The tests compare
 * three places that have to agree after a success and stay unchanged after a failure: the window
 * rows, the legacy row and the snapshot.
 */
#include "windows/session_commands.hpp"

#include <gtest/gtest.h>

#include "windows/hub_host.hpp"

namespace quorvane {
namespace {

using namespace hub_testing;

// Writes rows directly to the store, without going through a command, so the hub knows nothing of
// them. Rows already there under other labels stay, and the legacy row is passed only when one is
// given.
void store_rows(HubHost& host, std::vector<std::pair<std::string, Session>> rows,
                std::optional<Session> legacy = std::nullopt) {
  auto saved = save_window_sessions(*host.store, rows, {}, legacy ? &*legacy : nullptr);
  ASSERT_TRUE(saved) << saved.error();
}

Json restore(HubHost& host, const std::string& label) {
  auto result = host.invoke(label, "restore_session");
  EXPECT_TRUE(result.answer.ok) << result.answer.error;
  return result.answer.value;
}

// Expects success, so tests of a failing checkpoint call invoke themselves. A stale epoch also
// counts as success here and answers null.
Json checkpoint(HubHost& host, const std::string& label, const Session& session, std::uint64_t epoch) {
  auto result = host.invoke(label, "checkpoint_session", {{"session", session_json(session)}, {"epoch", epoch}});
  EXPECT_TRUE(result.answer.ok) << result.answer.error;
  return result.answer.value;
}

// The label must be registered, since at() throws for an unknown one. The snapshot is returned as
// a copy, so it can be compared after the hub is released.
std::optional<Session> snapshot_of(HubHost& host, const std::string& label) {
  return host.with_hub([&](HubState& s) { return s.windows.at(label).snapshot; });
}

TEST(RestoreSession, FirstRestoreOfMainMergesTheRowsOnceAndThenAnswersItsSnapshot) {
  HubHost host;
  const Session main_row = session_of({doc("a"), doc("b")}, "b", Layout{10, 20, 800, 600, false});
  const Session other_row = session_of({doc("b"), doc("c")}, "c");
  store_rows(host, {{"main", main_row}, {"quorvane-4", other_row}}, session_of({doc("legacy")}, "legacy"));

  // "main" gives a and b, and the other row gives b and c. The second b is dropped, leaving a, b,
  // c. The active tab and the layout come from the row of "main", and the legacy row is not used
  // because window rows exist.
  const Session merged = session_of({doc("a"), doc("b"), doc("c")}, "b", main_row.layout);
  EXPECT_EQ(restore(host, "main"), (Json{{"session", session_json(merged)}, {"epoch", 0}}));
  // The merge also replaces the stored rows: quorvane-4 is gone and "main" holds everything, so
  // its tabs cannot be merged a second time.
  EXPECT_EQ(host.window_rows(), (std::vector<std::pair<std::string, std::string>>{{"main", session_text(merged)}}));
  EXPECT_EQ(snapshot_of(host, "main"), merged);
  EXPECT_EQ(host.shell.take_requests(), (Strings{"set_size main 800x600", "set_position main 10,20"}));

  // A reload answers the snapshot and does not touch the rows again.
  store_rows(host, {{"quorvane-9", other_row}});
  EXPECT_EQ(restore(host, "main")["session"], session_json(merged));
  // The merged row and the new quorvane-9 row. Another merge would have folded them into one.
  EXPECT_EQ(host.window_rows().size(), 2u);
}

TEST(RestoreSession, FallsBackToTheLegacyRowThenToNothing) {
  {
    HubHost host;
    const Session legacy = session_of({doc("l")}, "l");
    store_rows(host, {}, legacy);
    EXPECT_EQ(restore(host, "main"), (Json{{"session", session_json(legacy)}, {"epoch", 0}}));
    EXPECT_EQ(host.legacy_row(), session_text(legacy));  // left in place
    EXPECT_EQ(snapshot_of(host, "main"), legacy);
  }
  {
    HubHost host;
    EXPECT_EQ(restore(host, "main"), (Json{{"session", nullptr}, {"epoch", 0}}));
    EXPECT_FALSE(snapshot_of(host, "main"));
    // With no session there is no layout, so the window is neither resized nor moved.
    EXPECT_TRUE(host.shell.take_requests().empty());
  }
}

// Before its first checkpoint, a reload of "main" must not merge the rows that
// other open windows wrote since the first restore: that would copy their tabs.
TEST(RestoreSession, AReloadOfMainBeforeItsFirstCheckpointDoesNotMergeAgain) {
  HubHost host;
  EXPECT_EQ(restore(host, "main")["session"], nullptr);

  std::string second = host.open_window();
  const Session theirs = session_of({doc("t")}, "t");
  checkpoint(host, second, theirs, 0);
  auto rows_before = host.window_rows();
  // The one row belongs to the second window; the empty restore of "main" wrote none.
  ASSERT_EQ(rows_before.size(), 1u);

  // The answer stays null although a row now exists. A missing snapshot alone therefore does not
  // mean that the rows are still to be merged.
  EXPECT_EQ(restore(host, "main")["session"], nullptr);
  EXPECT_EQ(host.window_rows(), rows_before);
  EXPECT_FALSE(snapshot_of(host, "main"));
}

TEST(RestoreSession, OtherWindowsAndFailures) {
  HubHost host;
  store_rows(host, {{"quorvane-3", session_of({doc("x")}, "x")}});
  // Plants an entry with epoch 2 and no snapshot, as no command in this test would leave it; the
  // shell gets a matching window below.
  host.with_hub([](HubState& s) { s.windows.emplace("quorvane-3", WindowEntry{.epoch = 2, .number = 3}); });
  host.shell.add_window("quorvane-3");

  // A later window without a snapshot answers null with its epoch and reads nothing.
  EXPECT_EQ(restore(host, "quorvane-3"), (Json{{"session", nullptr}, {"epoch", 2}}));
  // The row of quorvane-3 is still there, neither answered nor consumed.
  EXPECT_EQ(host.window_rows().size(), 1u);

  EXPECT_EQ(host.invoke("quorvane-8", "restore_session").answer.error, "This window is not registered.");

  // An unreadable row fails the first restore of "main" and leaves it without a snapshot.
  ASSERT_TRUE(host.store->with([](StoreConnection& db) {
    // Valid JSON, but "documents" is a number where a list is needed, so reading the session
    // fails.
    return db.execute("INSERT INTO window_recovery(label,payload) VALUES('main','{\"documents\":7}')");
  }));
  auto failed = host.invoke("main", "restore_session");
  EXPECT_FALSE(failed.answer.ok);
  EXPECT_TRUE(failed.answer.error.starts_with("Window recovery could not be read: ")) << failed.answer.error;
  EXPECT_FALSE(snapshot_of(host, "main"));
}

TEST(CheckpointSession, WritesTheLegacyRowOnlyWhileOneWindowIsRegistered) {
  HubHost host;
  // A checkpoint stores the live placement of the window, so the session must already carry that
  // placement to compare equal afterwards.
  const Session first = placed(session_of({doc("a")}, "a"));
  EXPECT_EQ(checkpoint(host, "main", first, 0), nullptr);
  EXPECT_EQ(host.window_rows(), (std::vector<std::pair<std::string, std::string>>{{"main", session_text(first)}}));
  EXPECT_EQ(host.legacy_row(), session_text(first));
  EXPECT_EQ(snapshot_of(host, "main"), first);

  host.open_window();
  const Session second = placed(session_of({doc("a"), doc("b")}, "b"));
  checkpoint(host, "main", second, 0);
  EXPECT_EQ(host.window_rows(), (std::vector<std::pair<std::string, std::string>>{{"main", session_text(second)}}));
  // With two windows registered the window row moves on to a and b, while the legacy row keeps the
  // session from when "main" was alone.
  EXPECT_EQ(host.legacy_row(), session_text(first));
}

TEST(CheckpointSession, AStaleEpochSucceedsAndStoresNothing) {
  HubHost host;
  const Session kept = placed(session_of({doc("old")}, "old"));
  checkpoint(host, "main", kept, 0);
  // The entry is now at epoch 1, so a page that still sends 0 is out of date.
  host.with_hub([](HubState& s) { s.windows.at("main").epoch = 1; });

  // The page gets the same null as after a real write; only the rows and the snapshot show that
  // nothing was stored.
  EXPECT_EQ(checkpoint(host, "main", session_of({doc("new")}, "new"), 0), nullptr);
  EXPECT_EQ(host.window_rows(), (std::vector<std::pair<std::string, std::string>>{{"main", session_text(kept)}}));
  EXPECT_EQ(host.legacy_row(), session_text(kept));
  EXPECT_EQ(snapshot_of(host, "main"), kept);
  EXPECT_EQ(host.with_hub([](HubState& s) { return s.windows.at("main").epoch; }), 1u);
}

TEST(CheckpointSession, FailuresKeepThePreviousSnapshot) {
  HubHost host;
  auto unknown = host.invoke("quorvane-5", "checkpoint_session",
                             {{"session", session_json(session_of({}, ""))}, {"epoch", 0}});
  EXPECT_EQ(unknown.answer.error, "This window is no longer active.");

  const Session kept = placed(session_of({doc("a")}, "a"));
  checkpoint(host, "main", kept, 0);
  // Dropping the table makes the write itself fail, after the window and its epoch have been
  // accepted.
  ASSERT_TRUE(host.store->with([](StoreConnection& db) { return db.execute("DROP TABLE window_recovery"); }));
  auto failed = host.invoke("main", "checkpoint_session",
                            {{"session", session_json(session_of({doc("b")}, "b"))}, {"epoch", 0}});
  EXPECT_FALSE(failed.answer.ok);
  EXPECT_NE(failed.answer.error.find("window_recovery"), std::string::npos) << failed.answer.error;
  // The snapshot changes only once the write has succeeded, so it never runs ahead of the stored
  // row.
  EXPECT_EQ(snapshot_of(host, "main"), kept);
  EXPECT_EQ(host.legacy_row(), session_text(kept));  // the transaction rolled back
}

// The window's stored saved text fills a document that leaves it out; a document the
// window never stored cannot, and the checkpoint fails with nothing changed.
TEST(CheckpointSession, ADocumentMayLeaveOutTheSavedTextItsWindowStored) {
  HubHost host;
  Document a = doc("a", "a.md", "as saved");
  const Session first = placed(session_of({a}, "a"));
  checkpoint(host, "main", first, 0);

  Json sent = session_json(session_of({doc("a", "a.md", "typed"), doc("b", "Untitled", "new")}, "a"));
  // Document a now sends only its text "typed"; its saved text has to come from the earlier
  // checkpoint, which holds "as saved". Document b is new to the window but sends its own saved
  // text, so it is accepted.
  sent["documents"][0].erase("savedMarkdown");
  auto answered = host.invoke("main", "checkpoint_session", {{"session", sent}, {"epoch", 0}});
  ASSERT_TRUE(answered.answer.ok) << answered.answer.error;
  Document typed = doc("a", "a.md", "typed");
  // The expected document pairs the new text with the old saved text, so the edit still shows as
  // unsaved.
  typed.saved_markdown = "as saved";
  const Session second = placed(session_of({typed, doc("b", "Untitled", "new")}, "a"));
  EXPECT_EQ(snapshot_of(host, "main"), second);
  EXPECT_EQ(host.window_rows(), (std::vector<std::pair<std::string, std::string>>{{"main", session_text(second)}}));
  EXPECT_EQ(host.legacy_row(), session_text(second));

  Json unknown = session_json(session_of({doc("c")}, "c"));
  // This window has never stored c, so there is nothing to fill the gap from.
  unknown["documents"][0].erase("savedMarkdown");
  auto refused = host.invoke("main", "checkpoint_session", {{"session", unknown}, {"epoch", 0}});
  EXPECT_EQ(refused.answer.error, "A checkpoint left out the saved text of a document that this window has not stored.");
  EXPECT_EQ(snapshot_of(host, "main"), second);
  EXPECT_EQ(host.legacy_row(), session_text(second));

  // The markdown itself is never left out.
  Json bare = session_json(session_of({doc("a", "a.md", "typed")}, "a"));
  // Document a is stored, yet its earlier text is not used as a substitute: only the saved text
  // may be left out.
  bare["documents"][0].erase("markdown");
  EXPECT_FALSE(host.invoke("main", "checkpoint_session", {{"session", bare}, {"epoch", 0}}).answer.ok);
}

TEST(CheckpointSession, StoresTheLivePlacementOfTheWindow) {
  HubHost host;
  host.shell.set_geometry("main", {.x = -8, .y = 30, .width = 1024, .height = 700});
  // The page sends a layout of 400x400 at 1,1, which is ignored in favour of the geometry the
  // shell reports.
  checkpoint(host, "main", session_of({doc("a")}, "a", Layout{1, 1, 400, 400, false}), 0);
  auto stored = snapshot_of(host, "main");
  ASSERT_TRUE(stored && stored->layout);
  EXPECT_EQ(*stored->layout, (Layout{-8, 30, 1024, 700, false}));
  // Only the layout is replaced; the documents are stored as sent.
  EXPECT_EQ(stored->documents, (std::vector<Document>{doc("a")}));

  // Maximised: the previous placement, marked maximised.
  host.shell.set_geometry("main", {.x = 0, .y = 0, .width = 1920, .height = 1080, .maximized = true});
  // The page sends no layout and the shell reports 1920x1080 at 0,0. The expected -8,30 and
  // 1024x700 can thus only come from the previous snapshot, with just the maximized flag taken
  // from the shell.
  checkpoint(host, "main", session_of({doc("a")}, "a"), 0);
  EXPECT_EQ(snapshot_of(host, "main")->layout, (Layout{-8, 30, 1024, 700, true}));
}

}  // namespace
}  // namespace quorvane
