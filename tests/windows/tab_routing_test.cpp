/*
 * Covers the commands that act across windows: reporting tabs, activating or closing a tab in
 * another window, and the walk that asks windows to leave one at a time. Tab commands look up the
 * label and id in the hub, then raise the window through the shell and emit an event to the pages.
 * The walk is driven by two flags in the hub, exit_requested and close_all; each step asks one
 * window, and the next step runs once that window has gone. Shell requests and events are recorded
 * in separate lists, and taking a list empties it.
 */
#include "windows/tab_routing.hpp"

#include <gtest/gtest.h>

#include "windows/hub_host.hpp"

namespace quorvane {
namespace {

using namespace hub_testing;

Json tab_args(const std::string& label, const std::string& id) { return {{"label", label}, {"id", id}}; }

// Compared as a pair, so a test that expects one flag to change also proves that the other did
// not.
struct Flags {
  bool exit_requested;
  bool close_all;
  bool operator==(const Flags&) const = default;
};

// Both flags are read in one visit to the hub, so they belong to the same moment.
Flags flags(HubHost& host) {
  return host.with_hub([](HubState& s) { return Flags{s.exit_requested, s.close_all}; });
}

TEST(UpdateWindowTabs, StoresTheReportUnchangedAndBroadcasts) {
  HubHost host;
  std::string second = host.open_window();
  auto result = host.invoke(second, "update_window_tabs",
                            {{"tabs", Json::parse(R"([{"id":"a","name":"A"}])")}, {"activeId", "not-a-tab"}});
  ASSERT_TRUE(result.answer.ok) << result.answer.error;
  EXPECT_EQ(result.answer.value, nullptr);
  auto entry = host.with_hub([&](HubState& s) { return s.windows.at(second); });
  EXPECT_EQ(entry.tabs, (std::vector<TabInfo>{{"a", "A"}}));
  // The active id names no tab in the report and is kept all the same; the hub does not check one
  // against the other.
  EXPECT_EQ(entry.active_id, "not-a-tab");
  auto events = host.shell.take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, "quorvane-windows");
}

TEST(UpdateWindowTabs, FromARetiredWindowFailsAndSendsNothing) {
  HubHost host;
  // No quorvane-2 was opened here, so the hub has no entry for the caller.
  auto result = host.invoke("quorvane-2", "update_window_tabs", {{"tabs", Json::array()}, {"activeId", ""}});
  EXPECT_EQ(result.answer.error, "Window closed");
  EXPECT_TRUE(host.shell.take_events().empty());
}

TEST(ActivateTab, FindsTheTabThenActivatesBeforeRaising) {
  HubHost host;
  std::string second = host.open_window();
  // Not reported yet: the snapshot's documents count.
  host.with_hub([&](HubState& s) { s.windows.at(second).snapshot = session_of({doc("s1"), doc("s2")}, "s1"); });

  auto result = host.invoke("main", "activate_tab", tab_args(second, "s2"));
  ASSERT_TRUE(result.answer.ok) << result.answer.error;
  auto events = host.shell.take_events();
  ASSERT_EQ(events.size(), 1u);
  // The event has no target and so goes to every page, with the tab id as its payload.
  EXPECT_FALSE(events[0].target);
  EXPECT_EQ(events[0].event, "quorvane-activate-tab");
  EXPECT_EQ(events[0].payload, "s2");
  // Requests and events are recorded apart, so this test cannot see which came first; the failing
  // raise in the test of failures shows it.
  EXPECT_EQ(host.shell.take_requests(), (Strings{"unminimize " + second, "focus " + second}));
}

TEST(RequestTabClose, RaisesTheWindowBeforeItsPageHears) {
  HubHost host;
  ASSERT_TRUE(host.invoke("main", "update_window_tabs",
                          {{"tabs", Json::parse(R"([{"id":"m","name":"M"}])")}, {"activeId", "m"}})
                  .answer.ok);
  // Discards the window list broadcast by the report above, so that the close event is the only
  // one left to count.
  host.shell.take_events();

  ASSERT_TRUE(host.invoke("main", "request_tab_close", tab_args("main", "m")).answer.ok);
  EXPECT_EQ(host.shell.take_requests(), (Strings{"unminimize main", "focus main"}));
  auto events = host.shell.take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, "quorvane-close-tab");
  EXPECT_EQ(events[0].payload, "m");
}

TEST(TabRouting, FailuresOfActivateAndClose) {
  for (const char* command : {"activate_tab", "request_tab_close"}) {
    HubHost host;
    std::string second = host.open_window();
    host.with_hub([&](HubState& s) {
      s.windows.at(second).snapshot = session_of({doc("t")}, "t");
      // Registered in the hub but without a window in the shell. The tab is found, so the answer
      // is that the window has closed, not the tab.
      s.windows.emplace("quorvane-7", WindowEntry{.snapshot = session_of({doc("g")}, "g"), .number = 7});
    });
    struct Case {
      Json args;
      std::string error;
    };
    const Case cases[] = {
        {tab_args("quorvane-9", "t"), "This tab has closed."},  // a label the hub does not know
        {tab_args(second, "T"), "This tab has closed."},        // ids compare exactly
        {tab_args("main", "t"), "This tab has closed."},        // another window's tab
        {tab_args("quorvane-7", "g"), "This window has closed."},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(host.invoke("main", command, c.args).answer.error, c.error) << command << " " << c.args.dump();
      EXPECT_TRUE(host.shell.take_events().empty()) << command;
      EXPECT_TRUE(host.shell.take_requests().empty()) << command;
    }

    // The unminimize request now fails, and the error reaches the caller word for word.
    host.shell.fail_requests_to(second, "the window refused");
    EXPECT_EQ(host.invoke("main", command, tab_args(second, "t")).answer.error, "the window refused") << command;
    // Only the first request is made; the close event waits for the raise.
    EXPECT_EQ(host.shell.take_requests(), (Strings{"unminimize " + second})) << command;
    // Activation has already sent its event when the raise fails, so one remains. A close request
    // raises first and sends nothing.
    EXPECT_EQ(host.shell.take_events().size(), std::string_view(command) == "activate_tab" ? 1u : 0u) << command;
  }
}

// Pages that leave as soon as they are asked, the way finishing a close does.
Strings walk(HubHost& host, const std::string& expected_event) {
  Strings asked;
  // The bound ends the loop if the walk keeps asking, so a fault shows up as a wrong list and not
  // as a hang.
  for (int step = 0; step < 20; ++step) {
    auto events = host.shell.take_events();
    if (events.empty()) break;
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, expected_event);
    EXPECT_EQ(events[0].payload, nullptr);
    std::string label = events[0].target.value_or("<every window>");
    asked.push_back(label);
    // The entry must go before the next step, or the walk would ask the same window again.
    host.with_hub([&](HubState& s) { s.windows.erase(label); });
    (void)host.shell.destroy(label);
    auto next = advance_exit_step(host.shell, *host.hub);
    EXPECT_TRUE(next) << next.error();
  }
  return asked;
}

TEST(ExitWalk, AsksTheWindowsOneAtATimeInLabelByteOrder) {
  HubHost host;
  host.open_window();  // quorvane-2
  // Uses up the seven numbers 3 to 9, so that the next window gets 10.
  for (int i = 3; i <= 9; ++i) host.with_hub([](HubState& s) { s.issue_window_number(); });
  host.open_window();  // quorvane-10

  auto started = host.invoke("quorvane-2", "request_exit");
  ASSERT_TRUE(started.answer.ok) << started.answer.error;
  // Labels compare byte by byte: "quorvane-10" comes before "quorvane-2" because '1' sorts before
  // '2'. The walk starts at "main" although quorvane-2 made the request.
  EXPECT_EQ(walk(host, "quorvane-exit-step"), (Strings{"main", "quorvane-10", "quorvane-2"}));
  // With no window left the step sends nothing, succeeds and leaves the flag set.
  EXPECT_TRUE(advance_exit_step(host.shell, *host.hub));
  EXPECT_TRUE(host.shell.take_events().empty());
  EXPECT_EQ(flags(host), (Flags{true, false}));
}

TEST(ExitWalk, CloseAllAsksForTabsAndARequestRestartsTheWalk) {
  HubHost host;
  host.open_window();
  ASSERT_TRUE(host.invoke("main", "request_exit").answer.ok);
  // "main" has been asked but has not left, so the walk is under way when the next request
  // arrives.
  EXPECT_EQ(host.shell.take_events().at(0).event, "quorvane-exit-step");

  ASSERT_TRUE(host.invoke("main", "request_close_all_tabs").answer.ok);
  EXPECT_EQ(flags(host), (Flags{true, true}));
  // "main" is asked again, now with the other event, so the second request began from the first
  // label and did not carry on after it.
  EXPECT_EQ(walk(host, "quorvane-close-all-tabs"), (Strings{"main", "quorvane-2"}));
}

TEST(ExitWalk, CancelStopsTheNextStepAndKeepsCloseAll) {
  HubHost host;
  host.open_window();
  ASSERT_TRUE(host.invoke("main", "cancel_exit").answer.ok);  // no walk: changes nothing
  EXPECT_EQ(flags(host), (Flags{false, false}));

  ASSERT_TRUE(host.invoke("main", "request_close_all_tabs").answer.ok);
  host.shell.take_events();
  ASSERT_TRUE(host.invoke("main", "cancel_exit").answer.ok);
  // Cancelling clears only exit_requested. The step below then succeeds without asking anyone,
  // although close_all is still set.
  EXPECT_EQ(flags(host), (Flags{false, true}));
  EXPECT_TRUE(advance_exit_step(host.shell, *host.hub));
  EXPECT_TRUE(host.shell.take_events().empty());
}

TEST(ExitWalk, RefusedWhileATransferIsPending) {
  HubHost host;
  // Occupies the operation slot directly. The refusal comes before either flag is set, so no walk
  // is left half started.
  host.set_operation(HubTransferPending{nullptr, "main", "quorvane-2", 1});
  EXPECT_EQ(host.invoke("main", "request_exit").answer.error, kBusyText);
  EXPECT_TRUE(host.shell.take_events().empty());
  EXPECT_EQ(flags(host), (Flags{false, false}));
}

// "main" sorts first: a window destroyed outside the close protocol that the
// walk kept asking would stop Exit in every window.
TEST(ExitWalk, SkipsAWindowDestroyedOutsideTheCloseProtocol) {
  HubHost host;
  std::string second = host.open_window();
  // Only the shell is told; neither begin_window_close nor finish_window_close runs for "main".
  ASSERT_TRUE(host.shell.destroy("main"));
  auto result = host.invoke(second, "request_exit");
  ASSERT_TRUE(result.answer.ok) << result.answer.error;
  auto events = host.shell.take_events();
  ASSERT_FALSE(events.empty());
  // Only the last event is checked, since others may come before the step.
  EXPECT_EQ(events.back().event, "quorvane-exit-step");
  EXPECT_EQ(events.back().target, second);
  EXPECT_EQ(flags(host), (Flags{true, false}));

  // The walk ends with the last window's own close.
  auto begun = host.invoke(second, "begin_window_close", {{"session", session_json(Session{})}, {"epoch", 0}});
  ASSERT_TRUE(begun.answer.ok) << begun.answer.error;
  // Closing takes two calls, and the second must present the token that the first one answered.
  ASSERT_TRUE(host.invoke(second, "finish_window_close", {{"token", begun.answer.value["token"]}}).answer.ok);
  // The entry of "main" is gone as well, although it never closed through the commands.
  EXPECT_TRUE(host.with_hub([](HubState& s) { return s.windows.empty(); }));
}

}  // namespace
}  // namespace quorvane
