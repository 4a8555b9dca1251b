/*
 * Tests the hub, the shared record of the open windows and of the one cross-window operation that
 * may be under way. Tests arrange its state directly or through commands, then compare answers,
 * events and stored state. They pin down the rules other code leans on: windows are listed by
 * number although the map orders them by label, a page's own tab report beats the snapshot, and a
 * busy slot refuses cross-window commands before they send anything. The last test sets a worker
 * thread against a blocked main thread to check what may be done while holding the hub lock.
 */
#include "windows/hub.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "support/fake_shell.hpp"
#include "windows/hub_host.hpp"
#include "windows/hub_records.hpp"
#include "windows/marshalling_shell.hpp"
#include "windows/window_layout.hpp"
#include "windows/window_list.hpp"

namespace quorvane {
namespace {

using namespace hub_testing;
using namespace std::chrono_literals;

// Builds one expected list entry. Comparing parsed Json ignores key order, so the order is checked
// separately on the serialized text.
Json summary(std::string label, std::uint64_t number, Json tabs = Json::array(), std::string active = "") {
  return Json{{"label", label}, {"number", number}, {"tabs", tabs}, {"activeId", active}};
}

TEST(HubRecords, WriteTheirKeysInRecordOrder) {
  std::string out;
  // A missing session is written as null and the key stays.
  serialize_session_epoch(out, SessionEpoch{std::nullopt, 0});
  EXPECT_EQ(out, R"({"session":null,"epoch":0})");

  out.clear();
  Session session = session_of({}, "", Layout{-5, 6, 800, 600, true});
  serialize_session_epoch(out, SessionEpoch{session, 7});
  EXPECT_EQ(out, R"({"session":)" + session_text(session) + R"(,"epoch":7})");

  out.clear();
  // Covers a window without tabs, which still writes an empty array and an empty activeId, and a
  // tab name whose quotes must come out escaped.
  serialize_window_summaries(out, {{"main", 1, {}, ""}, {"quorvane-2", 2, {{"a", "A \"q\""}}, "a"}});
  EXPECT_EQ(out, R"([{"label":"main","number":1,"tabs":[],"activeId":""},)"
                 R"({"label":"quorvane-2","number":2,"tabs":[{"id":"a","name":"A \"q\""}],"activeId":"a"}])");
}

TEST(HubState, StartsWithMainAloneAndListsIt) {
  HubHost host;
  auto listed = host.invoke("main", "list_windows");
  ASSERT_TRUE(listed.answer.ok) << listed.answer.error;
  EXPECT_EQ(listed.answer.value, Json::array({summary("main", 1)}));
}

TEST(HubState, MapsInByteOrderButListsByNumber) {
  HubHost host;
  for (int i = 2; i <= 10; ++i) host.open_window();

  Strings order = host.with_hub([](HubState& state) {
    Strings labels;
    for (const auto& [label, entry] : state.windows) labels.push_back(label);
    return labels;
  });
  // Labels compare byte by byte: "quorvane-10" and "quorvane-2" first differ at '1' and '2', so
  // number 10 comes before number 2.
  EXPECT_EQ(order, (Strings{"main", "quorvane-10", "quorvane-2", "quorvane-3", "quorvane-4", "quorvane-5",
                            "quorvane-6", "quorvane-7", "quorvane-8", "quorvane-9"}));

  auto listed = host.invoke("main", "list_windows").answer.value;
  ASSERT_EQ(listed.size(), 10u);
  // The list follows the numbers instead: index 1 is "quorvane-2" and index 9 is "quorvane-10".
  for (std::size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(listed[i]["number"], i + 1);
    EXPECT_EQ(listed[i]["label"], i == 0 ? "main" : format_quorvane_name(i + 1));
  }
  // The nine opened windows took 2 to 10, which leaves 11 as the next number.
  EXPECT_EQ(host.with_hub([](HubState& s) { return s.next_window_number; }), 11u);
}

TEST(HubState, SummariesPreferTheReportThenTheSnapshot) {
  HubHost host;
  std::string second = host.open_window();
  // This window's page has reported no tabs yet, so its summary is built from the snapshot: the id
  // and name of each document, and the snapshot's active id.
  host.with_hub([&](HubState& state) {
    state.windows.at(second).snapshot = session_of({doc("a", "Alpha"), doc("b", "Beta")}, "b");
  });
  auto listed = host.invoke("main", "list_windows").answer.value;
  EXPECT_EQ(listed[1], summary(second, 2, Json::parse(R"([{"id":"a","name":"Alpha"},{"id":"b","name":"Beta"}])"), "b"));

  // Once the page reports, the report wins, even when it lists nothing.
  ASSERT_TRUE(host.invoke(second, "update_window_tabs", {{"tabs", Json::array()}, {"activeId", "gone"}}).answer.ok);
  listed = host.invoke("main", "list_windows").answer.value;
  // The reported active id is passed on as given, although "gone" names no tab in the list.
  EXPECT_EQ(listed[1], summary(second, 2, Json::array(), "gone"));
}

TEST(HubState, LookupsAndChecks) {
  HubState state = initial_hub_state();
  state.windows.emplace("quorvane-2", new_window_entry(2));
  state.windows.at("quorvane-2").epoch = 3;

  EXPECT_EQ(find_window_entry(state, "quorvane-3").error(), kWindowNotActiveText);
  // Labels are matched exactly, so a difference in case makes an unknown window.
  EXPECT_EQ(find_window_entry(state, "MAIN").error(), kWindowNotActiveText);
  EXPECT_EQ((*find_window_entry(state, "quorvane-2"))->number, 2u);

  // An unknown label is reported as such even when the epoch matches another window.
  EXPECT_EQ(validate_window_epoch(state, "quorvane-9", 3).error(), kWindowNotActiveText);
  // The window is at epoch 3, so a caller still holding 2 is refused as stale.
  EXPECT_EQ(validate_window_epoch(state, "quorvane-2", 2).error(), kStaleEpochText);
  EXPECT_TRUE(validate_window_epoch(state, "quorvane-2", 3));

  const HubOperation closing = HubClosing{"quorvane-2", 5};
  // The check passes when the slot is closing and both label and token match. A right token with
  // the wrong label fails, as does the right label with token 4, and so does another state that
  // carries the same label and token.
  EXPECT_TRUE(check_close_operation(closing, "quorvane-2", 5));
  EXPECT_EQ(check_close_operation(closing, "main", 5).error(), kCloseNotActiveText);
  EXPECT_EQ(check_close_operation(closing, "quorvane-2", 4).error(), kCloseNotActiveText);
  EXPECT_EQ(check_close_operation(HubIdle{}, "quorvane-2", 5).error(), kCloseNotActiveText);
  EXPECT_EQ(check_close_operation(HubTransferAnswered{"quorvane-2", "main", 5}, "quorvane-2", 5).error(),
            kCloseNotActiveText);

  EXPECT_FALSE(is_transfer(HubIdle{}));
  EXPECT_FALSE(is_transfer(HubCreatingWindow{}));
  EXPECT_FALSE(is_transfer(closing));
  EXPECT_TRUE(is_transfer(HubTransferPending{}));
  EXPECT_TRUE(is_transfer(HubTransferAnswered{}));

  // Tokens and window numbers come from separate counters: after two tokens the window number is
  // still 2. The entry inserted by hand above did not advance that counter either.
  EXPECT_EQ(state.issue_token(), 1u);
  EXPECT_EQ(state.issue_token(), 2u);
  EXPECT_EQ(state.issue_window_number(), 2u);
  EXPECT_EQ(state.next_window_number, 3u);
}

// Every state of the slot against the commands that need it idle and those that never look.
TEST(HubBusyRule, RefusesCrossWindowCommandsInEveryBusyState) {
  // Each state gets a fresh host, so nothing left by one round can affect the next.
  for (auto& [name, operation] : busy_slots()) {
    HubHost host;
    std::string second = host.open_window();
    // Gives "main" a tab "a", so a refusal below comes from the busy slot and not from a tab that
    // cannot be found.
    host.with_hub([&](HubState& s) { s.windows.at("main").snapshot = session_of({doc("a")}, "a"); });
    host.set_operation(operation);
    // Copies the state out under the lock and checks the copy, so require_idle itself runs without
    // the lock.
    EXPECT_EQ(require_idle(host.with_hub([](HubState& s) { return s; })).error(), kBusyText) << name;

    const std::pair<const char*, Json> refused[] = {
        {"activate_tab", {{"label", "main"}, {"id", "a"}}},
        {"request_tab_close", {{"label", "main"}, {"id", "a"}}},
        {"request_exit", Json::object()},
        {"request_close_all_tabs", Json::object()},
    };
    for (const auto& [command, args] : refused) {
      auto result = host.invoke(second, command, args);
      EXPECT_FALSE(result.answer.ok) << name << " " << command;
      EXPECT_EQ(result.answer.error, kBusyText) << name << " " << command;
    }
    // A refusal must come before any side effect: no event, no window request and no exit flag.
    EXPECT_TRUE(host.shell.take_events().empty()) << name;
    EXPECT_TRUE(host.shell.take_requests().empty()) << name;
    EXPECT_FALSE(host.with_hub([](HubState& s) { return s.exit_requested; })) << name;

    const std::pair<const char*, Json> allowed[] = {
        {"list_windows", Json::object()},
        {"update_window_tabs", {{"tabs", Json::array()}, {"activeId", ""}}},
        {"cancel_exit", Json::object()},
        {"restore_session", Json::object()},
        {"checkpoint_session", {{"session", session_json(session_of({}, ""))}, {"epoch", 0}}},
    };
    for (const auto& [command, args] : allowed) {
      auto result = host.invoke(second, command, args);
      EXPECT_TRUE(result.answer.ok) << name << " " << command << ": " << result.answer.error;
    }
    // The slot is untouched by all of it.
    EXPECT_EQ(host.with_hub([](HubState& s) { return s.operation.index(); }), operation.index()) << name;
  }
  // The counterpart to the loop: a newly made hub state is idle and passes.
  EXPECT_TRUE(require_idle(initial_hub_state()));
}

TEST(HubBroadcast, ReachesEveryWindowAndStopsWithABrokenLock) {
  HubHost host;
  std::string second = host.open_window();
  ASSERT_TRUE(host.invoke(second, "update_window_tabs",
                          {{"tabs", Json::parse(R"([{"id":"x","name":"X"}])")}, {"activeId", "x"}})
                  .answer.ok);
  auto events = host.shell.take_events();
  ASSERT_EQ(events.size(), 1u);
  // An empty target marks an event sent to every window, not to one label.
  EXPECT_FALSE(events[0].target);
  EXPECT_EQ(events[0].event, "quorvane-windows");
  EXPECT_EQ(events[0].payload,
            Json::array({summary("main", 1), summary(second, 2, Json::parse(R"([{"id":"x","name":"X"}])"), "x")}));
  // Pages get the summaries with their keys in record order.
  EXPECT_EQ(events[0].payload_text, R"([{"label":"main","number":1,"tabs":[],"activeId":""},{"label":")" + second +
                                        R"(","number":2,"tabs":[{"id":"x","name":"X"}],"activeId":"x"}])");

  // The exception reaches the caller and also leaves the lock broken for good. From here on a
  // broadcast sends nothing, and commands that need the hub answer with kPoisonedLock instead of
  // using state that may be half changed.
  EXPECT_THROW((void)host.hub->with([](HubState&) -> int { throw std::runtime_error("inside"); }), std::runtime_error);
  broadcast_window_list(host.shell, *host.hub);
  EXPECT_TRUE(host.shell.take_events().empty());
  for (const char* command : {"list_windows", "cancel_exit", "request_exit", "restore_session"})
    EXPECT_EQ(host.invoke("main", command).answer.error, kPoisonedLock) << command;
}

// A worker holds the hub lock across a placement capture, a store write and
// events, as a transfer does, while the main thread waits on that lock inside
// a command. Nothing the worker does may wait for the main thread.
TEST(HubLocking, AWorkerUnderTheHubLockNeverWaitsForTheBlockedMainThread) {
  // Uses the shell that records whether calls had to be passed to the main thread; a plain fake
  // shell would not reveal such a wait.
  BasicHubHost<MarshallingShell> host;
  // Differs from kPlacement on purpose, so the layout checked at the end can only have come from
  // the worker's capture.
  host.shell.set_geometry("main", {.x = 4, .y = 5, .width = 900, .height = 700});
  std::string second = host.open_window();

  std::promise<void> locked;
  auto worker = std::async(std::launch::async, [&] {
    auto stored = host.hub->with([&](HubState& state) -> std::expected<void, std::string> {
      // Signals from inside the lock. The main thread waits for this before invoking its command,
      // so the command cannot take the lock first and miss the contention.
      locked.set_value();
      Session captured =
          capture_window_layout(host.shell, "main", state.windows.at("main").snapshot, session_of({doc("a")}, "a"));
      host.shell.emit_all("quorvane-windows", Json::array());
      if (auto sent = host.shell.emit_to(second, "quorvane-session", Json::object()); !sent) return sent;
      auto saved = save_window_sessions(*host.store, {{"main", captured}}, {}, nullptr);
      // The snapshot in memory changes only after the store has accepted the session, so the hub
      // does not get ahead of what is saved.
      if (saved) state.windows.at("main").snapshot = captured;
      return saved;
    });
    // Called after the lock is released, because the broadcast takes the hub lock itself to read
    // the windows.
    broadcast_window_list(host.shell, *host.hub);
    return stored;
  });
  locked.get_future().wait();
  auto listed = host.invoke("main", "list_windows");  // blocks on the hub lock meanwhile

  ASSERT_EQ(worker.wait_for(60s), std::future_status::ready);
  auto stored = worker.get();
  EXPECT_TRUE(stored) << stored.error();
  EXPECT_TRUE(listed.answer.ok) << listed.answer.error;
  EXPECT_FALSE(host.shell.deadlocked);
  EXPECT_EQ(host.shell.marshalled, 0);
  auto snapshot = host.with_hub([](HubState& s) { return s.windows.at("main").snapshot; });
  // Both optionals must hold a value before the layout below is read through them.
  ASSERT_TRUE(snapshot && snapshot->layout);
  EXPECT_EQ(*snapshot->layout, (Layout{4, 5, 900, 700, false}));
}

}  // namespace
}  // namespace quorvane
