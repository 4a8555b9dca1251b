/*
 * Checks the ways a window leaves the hub: the begin, cancel and finish commands, the retiring of
 * an empty window, and a destroy from outside. Begin stores the session, keeps it as the snapshot
 * and takes the hub's single operation slot under a token; cancel and finish are accepted just for
 * that window and token. Finish and retire remove the stored row and the window, send the new list
 * and let a running exit or close-all walk go on. A window destroyed from outside loses its hub
 * entry while its row stays.
 */
#include "windows/window_close.hpp"

#include <gtest/gtest.h>

#include "windows/hub_host.hpp"

namespace quorvane {
namespace {

using namespace hub_testing;
using Rows = std::vector<std::pair<std::string, std::string>>;

Json begin_args(const Session& session, std::uint64_t epoch = 0) {
  return {{"session", session_json(session)}, {"epoch", epoch}};
}

// Returns the token that the later cancel or finish has to name. It sends epoch 0, so it fits
// windows that no transfer has touched. EXPECT is used because the ASSERT macros need a function
// that returns void.
std::uint64_t begin(HubHost& host, const std::string& label, const Session& session) {
  auto begun = host.invoke(label, "begin_window_close", begin_args(session));
  EXPECT_TRUE(begun.answer.ok) << begun.answer.error;
  return begun.answer.value.value("token", std::uint64_t{0});
}

// The text no longer matches what was saved, which makes the document count as modified.
Document modified(std::string id) {
  Document d = doc(std::move(id));
  d.markdown = "typed";
  return d;
}

// The text is left alone, since a changed line ending by itself has to be enough for a prompt.
Document line_ending_changed(std::string id) {
  Document d = doc(std::move(id));
  d.line_ending = "CRLF";
  return d;
}

// Takes the events out of the shell, so whatever the setup emitted has to be drained before the
// step under test.
std::vector<std::string> event_names(HubHost& host) {
  std::vector<std::string> names;
  for (const auto& e : host.shell.take_events()) names.push_back(e.event + (e.target ? " to " + *e.target : ""));
  return names;
}

TEST(BeginWindowClose, PromptsOnlyWhenAnotherWindowStaysAndSomethingIsModified) {
  struct Case {
    const char* name;
    bool second_window;
    std::vector<Document> documents;
    bool needs_prompt;
  };
  // The first case has unsaved text and yet no prompt: closing the last window moves its session
  // to the older row, so nothing is lost. With another window open the closing window's row is
  // deleted, and unsaved text then needs the question.
  const Case cases[] = {
      {"one window, modified", false, {modified("a")}, false},
      {"two windows, unmodified", true, {doc("a")}, false},
      {"two windows, modified", true, {doc("a"), modified("b")}, true},
      {"two windows, only the line ending changed", true, {line_ending_changed("a")}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HubHost host;
    if (c.second_window) host.open_window();
    auto begun = host.invoke("main", "begin_window_close", begin_args(session_of(c.documents, "a")));
    ASSERT_TRUE(begun.answer.ok) << begun.answer.error;
    EXPECT_EQ(*begun.answer.text,
              std::string("{\"token\":1,\"needsPrompt\":") + (c.needs_prompt ? "true" : "false") + "}");
    // The session is stored with the window's placement and held as the snapshot.
    const Session stored = placed(session_of(c.documents, "a"));
    EXPECT_EQ(host.window_rows(), (Rows{{"main", session_text(stored)}}));
    EXPECT_EQ(host.with_hub([](HubState& s) { return s.windows.at("main").snapshot; }), stored);
    // The slot is taken in all four cases, prompt or not, so each begin has to be followed by a
    // finish or a cancel before another operation can start.
    EXPECT_TRUE(std::holds_alternative<HubClosing>(host.with_hub([](HubState& s) { return s.operation; })));
  }
}

TEST(BeginWindowClose, Refusals) {
  HubHost host;
  host.open_window();
  auto stale = host.invoke("main", "begin_window_close", begin_args(Session{}, 3));
  EXPECT_EQ(stale.answer.error, "Tabs changed in another window. Retry after the transfer finishes.");
  auto unknown = host.invoke("quorvane-9", "begin_window_close", begin_args(Session{}));
  EXPECT_EQ(unknown.answer.error, "This window is no longer active.");

  begin(host, "main", Session{});
  // The window that is already closing is refused as well, so a page that begins twice gets no
  // second token.
  for (const char* label : {"main", "quorvane-2"}) {
    auto second = host.invoke(label, "begin_window_close", begin_args(Session{}));
    EXPECT_EQ(second.answer.error, "Finish the operation in the other Quorvane window first.") << label;
  }

  // A store that fails changes nothing.
  HubHost broken;
  ASSERT_TRUE(broken.store->with([](StoreConnection& db) { return db.execute("DROP TABLE window_recovery"); }));
  auto failed = broken.invoke("main", "begin_window_close", begin_args(session_of({doc("a")}, "a")));
  EXPECT_FALSE(failed.answer.ok);
  // No snapshot is set and the token counter is still 1, so the write to the store has to succeed
  // before the hub's state changes.
  EXPECT_TRUE(broken.with_hub([](HubState& s) {
    return std::holds_alternative<HubIdle>(s.operation) && !s.windows.at("main").snapshot && s.next_token == 1;
  }));
}

TEST(CancelWindowClose, NeedsThisWindowAndTokenThenStopsTheWalkAndRestoresTheCaption) {
  HubHost host;
  std::string second = host.open_window();
  ASSERT_TRUE(host.invoke("main", "request_close_all_tabs").answer.ok);
  ASSERT_TRUE(host.invoke("main", "cancel_exit").answer.ok);
  ASSERT_TRUE(host.invoke("main", "request_close_all_tabs").answer.ok);
  std::uint64_t token = begin(host, second, Session{});

  // First the right token from the wrong window, then the right window with a token one too high.
  // Neither may free the slot.
  for (auto [label, t] : {std::pair{std::string("main"), token}, std::pair{second, token + 1}}) {
    auto wrong = host.invoke(label, "cancel_window_close", {{"token", t}});
    EXPECT_EQ(wrong.answer.error, "This close operation is no longer active.");
  }
  ASSERT_TRUE(host.shell.set_decorations(second, true));  // as the close request left it
  host.shell.take_events();
  ASSERT_TRUE(host.invoke(second, "cancel_window_close", {{"token", token}}).answer.ok);
  EXPECT_FALSE(host.shell.window(second)->decorations);
  EXPECT_EQ(event_names(host), (Strings{"frame-page-load to " + second}));
  auto flags = host.with_hub([](HubState& s) { return std::pair{s.exit_requested, s.close_all}; });
  // exit_requested is down while close_all is still up, so close_all by itself must not be read as
  // a walk under way.
  EXPECT_EQ(flags, (std::pair{false, true}));  // close_all keeps its value
  // The old token is spent; a new begin is taken.
  EXPECT_EQ(host.invoke(second, "cancel_window_close", {{"token", token}}).answer.error,
            "This close operation is no longer active.");
  // Refused cancels use up no tokens, so the next begin gets exactly the following number.
  EXPECT_EQ(begin(host, second, Session{}), token + 1);
}

TEST(FinishWindowClose, OneOfTwoDeletesItsRowOnlyAndTheLastBecomesTheOlderRow) {
  HubHost host;
  std::string second = host.open_window();
  const Session kept = session_of({doc("m")}, "m");
  std::uint64_t token = begin(host, second, session_of({doc("s")}, "s"));
  // Knowing the token is not enough: main is not the window that is closing.
  EXPECT_EQ(host.invoke("main", "finish_window_close", {{"token", token}}).answer.error,
            "This close operation is no longer active.");
  host.shell.take_events();
  ASSERT_TRUE(host.invoke(second, "finish_window_close", {{"token", token}}).answer.ok);
  EXPECT_FALSE(host.shell.has_window(second));
  // main has stored nothing so far, so no row is left once the second window's row is deleted. The
  // older row stays unset because main is still open.
  EXPECT_EQ(host.window_rows(), Rows{});
  EXPECT_EQ(host.legacy_row(), std::nullopt);
  EXPECT_EQ(event_names(host), (Strings{"quorvane-windows"}));
  EXPECT_TRUE(host.with_hub([&](HubState& s) {
    return !s.windows.contains(second) && std::holds_alternative<HubIdle>(s.operation);
  }));

  token = begin(host, "main", kept);
  ASSERT_TRUE(host.invoke("main", "finish_window_close", {{"token", token}}).answer.ok);
  EXPECT_EQ(host.window_rows(), Rows{});
  // main was the last window, so its session leaves the table of window rows and is kept in the
  // older row instead of being deleted.
  EXPECT_EQ(host.legacy_row(), session_text(placed(kept)));
  EXPECT_TRUE(host.with_hub([](HubState& s) { return s.windows.empty(); }));
}

TEST(FinishWindowClose, AnswersAfterTheListAndTheNextExitStep) {
  HubHost host;
  std::string second = host.open_window();
  ASSERT_TRUE(host.invoke("main", "request_exit").answer.ok);
  std::uint64_t token = begin(host, "main", Session{});
  // Drains what request_exit sent, so the events checked below come from the finish alone.
  host.shell.take_events();
  ASSERT_TRUE(host.invoke("main", "finish_window_close", {{"token", token}}).answer.ok);
  // Both events are there when invoke returns, so the closing page gets its answer last. The list
  // goes out before the walk addresses the next window.
  EXPECT_EQ(event_names(host), (Strings{"quorvane-windows", "quorvane-exit-step to " + second}));
}

TEST(FinishWindowClose, FailuresKeepTheClosePending) {
  HubHost host;
  host.open_window();
  std::uint64_t token = begin(host, "main", session_of({doc("a")}, "a"));
  host.shell.fail_requests_to("main", "the window cannot be destroyed");
  // The row is deleted before the destroy is requested, so a failed destroy leaves the window open
  // without a row. The slot keeps HubClosing under the same token, and finish can be called again
  // or the close cancelled.
  EXPECT_EQ(host.invoke("main", "finish_window_close", {{"token", token}}).answer.error,
            "the window cannot be destroyed");
  EXPECT_EQ(host.window_rows(), Rows{});  // the row went before the destroy request
  ASSERT_TRUE(host.store->with([](StoreConnection& db) { return db.execute("DROP TABLE window_recovery"); }));
  EXPECT_FALSE(host.invoke("main", "finish_window_close", {{"token", token}}).answer.ok);
  EXPECT_TRUE(host.with_hub([](HubState& s) {
    return std::holds_alternative<HubClosing>(s.operation) && s.windows.contains("main");
  }));

  HubHost bare;  // "main" before any snapshot
  // Filling the slot by hand skips begin, the step that sets the snapshot. Finish cannot go on
  // without one, because for the last window that snapshot is what goes into the older row.
  bare.set_operation(HubClosing{"main", 7});
  EXPECT_EQ(bare.invoke("main", "finish_window_close", {{"token", 7}}).answer.error,
            "This window has no recovery snapshot.");
}

TEST(RetireEmptyWindow, OnlyAWindowWhoseStoredSessionIsEmpty) {
  HubHost host;
  // main has no snapshot yet, and a session that is not known does not count as an empty one.
  EXPECT_EQ(host.invoke("main", "retire_empty_window").answer.error, "This window still contains documents.");
  std::string filled = host.open_window();
  host.with_hub([&](HubState& s) { s.windows.at(filled).snapshot = session_of({doc("a")}, "a"); });
  EXPECT_EQ(host.invoke(filled, "retire_empty_window").answer.error, "This window still contains documents.");
  EXPECT_EQ(host.invoke("quorvane-9", "retire_empty_window").answer.error, "This window is no longer active.");
  std::string empty = host.open_window();
  // Each busy state has to block the retiring, since a transfer or close in progress may still
  // depend on the window.
  for (const auto& [name, slot] : busy_slots()) {
    host.set_operation(slot);
    EXPECT_EQ(host.invoke(empty, "retire_empty_window").answer.error,
              "Finish the operation in the other Quorvane window first.")
        << name;
  }
  host.set_operation(HubIdle{});
  host.shell.fail_requests_to(empty, "no destroy");
  EXPECT_EQ(host.invoke(empty, "retire_empty_window").answer.error, "no destroy");
  // The entry is dropped only after the destroy succeeded, so a refused destroy leaves the window
  // registered and usable.
  EXPECT_TRUE(host.with_hub([&](HubState& s) { return s.windows.contains(empty); }));

  // A window created empty retires at once; the walk moves on.
  std::string fresh = host.open_window();
  // The two checkpoints give main and the fresh window a row each, so the check below can show
  // that retiring deletes one and leaves the other.
  ASSERT_TRUE(host.invoke("main", "checkpoint_session", {{"session", session_json(Session{})}, {"epoch", 0}}).answer.ok);
  ASSERT_TRUE(host.invoke(fresh, "checkpoint_session", {{"session", session_json(Session{})}, {"epoch", 0}}).answer.ok);
  ASSERT_TRUE(host.invoke("main", "request_close_all_tabs").answer.ok);
  host.shell.take_events();
  ASSERT_TRUE(host.invoke(fresh, "retire_empty_window").answer.ok);
  EXPECT_FALSE(host.shell.has_window(fresh));
  EXPECT_EQ(host.window_rows(), (Rows{{"main", session_text(placed(Session{}))}}));
  EXPECT_EQ(event_names(host), (Strings{"quorvane-windows", "quorvane-close-all-tabs to main"}));
}

TEST(RetireEmptyWindow, AStoreFailureAfterTheDestroyStillForgetsTheWindow) {
  HubHost host;
  std::string second = host.open_window();
  ASSERT_TRUE(host.invoke("main", "request_exit").answer.ok);
  host.shell.take_events();
  // With the table gone the row cannot be deleted, but by then the window is already destroyed:
  // retire destroys first and deletes afterwards, the reverse of finish. The hub has to drop the
  // entry all the same, or the walk would wait for a window that can no longer answer.
  ASSERT_TRUE(host.store->with([](StoreConnection& db) { return db.execute("DROP TABLE window_recovery"); }));
  auto retired = host.invoke(second, "retire_empty_window");
  EXPECT_FALSE(retired.answer.ok);
  EXPECT_NE(retired.answer.error.find("window_recovery"), std::string::npos) << retired.answer.error;
  EXPECT_FALSE(host.shell.has_window(second));
  EXPECT_FALSE(host.with_hub([&](HubState& s) { return s.windows.contains(second); }));
  // The list no longer names it and the walk goes on to the next window.
  auto events = host.shell.take_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].payload.size(), 1u);
  EXPECT_EQ(events[1].event, "quorvane-exit-step");
  EXPECT_EQ(events[1].target, "main");
}

Strings listed_labels(const Json& summaries) {
  Strings labels;
  for (const auto& summary : summaries) labels.push_back(summary["label"]);
  return labels;
}

// A window destroyed by another road than the close protocol (a page whose
// restore failed lets the shell destroy it) leaves the hub; what it stored stays.
TEST(DestroyedWindow, LeavesTheListsWhileItsStoredSessionStays) {
  HubHost host;
  std::string second = host.open_window();
  std::string third = host.open_window();
  const Session stored = session_of({doc("s")}, "s");
  ASSERT_TRUE(host.invoke(second, "checkpoint_session", {{"session", session_json(stored)}, {"epoch", 0}}).answer.ok);
  host.shell.take_events();

  ASSERT_TRUE(host.shell.destroy(second));
  // The hub handles the destruction when the main thread's queue runs, so the events are read
  // after the pump.
  host.shell.pump();
  // The switcher and the "Move tab to" menu are fed from these.
  auto events = host.shell.take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, "quorvane-windows");
  EXPECT_EQ(listed_labels(events[0].payload), (Strings{"main", third}));
  EXPECT_EQ(listed_labels(host.invoke("main", "list_windows").answer.value), (Strings{"main", third}));
  // The row still holds s. The late empty checkpoint that follows is refused because the label is
  // no longer registered, so it cannot overwrite the stored session.
  EXPECT_EQ(host.window_rows(), (Rows{{second, session_text(placed(stored))}}));
  EXPECT_EQ(host.invoke(second, "checkpoint_session", {{"session", session_json(Session{})}, {"epoch", 0}})
                .answer.error,
            "This window is no longer active.");
}

TEST(DestroyedWindow, DuringItsCloseFreesTheSlotAndTheWalkGoesOn) {
  HubHost host;
  std::string second = host.open_window();
  ASSERT_TRUE(host.invoke("main", "request_exit").answer.ok);
  const Session stored = session_of({doc("a")}, "a");
  begin(host, "main", stored);
  host.shell.take_events();

  ASSERT_TRUE(host.shell.destroy("main"));
  host.shell.pump();
  // main was the closing window, so its end frees the slot and the walk turns to the second
  // window, with the same two events as after a finish.
  EXPECT_EQ(event_names(host), (Strings{"quorvane-windows", "quorvane-exit-step to " + second}));
  EXPECT_TRUE(host.with_hub([](HubState& s) {
    return std::holds_alternative<HubIdle>(s.operation) && !s.windows.contains("main") && s.exit_requested;
  }));
  // Unlike after a finish, the row of main stays: the close was begun but never confirmed, so its
  // session is kept.
  EXPECT_EQ(host.window_rows(), (Rows{{"main", session_text(placed(stored))}}));
}

TEST(CloseCommands, LeaveTheEpochAlone) {
  HubHost host;
  std::string second = host.open_window();
  // Set by hand to a value other than 0, so a reset would show as well as a raise. The begin below
  // has to send 4 to be accepted.
  host.with_hub([&](HubState& s) { s.windows.at(second).epoch = 4; });
  auto begun = host.invoke(second, "begin_window_close", begin_args(Session{}, 4));
  ASSERT_TRUE(begun.answer.ok);
  ASSERT_TRUE(host.invoke(second, "cancel_window_close", {{"token", begun.answer.value["token"]}}).answer.ok);
  // Still 4 after a begin and a cancel, so the page can go on saving with the epoch it knows. A
  // raised epoch would make its next checkpoint store nothing.
  EXPECT_EQ(host.with_hub([&](HubState& s) { return s.windows.at(second).epoch; }), 4u);
}

}  // namespace
}  // namespace quorvane
