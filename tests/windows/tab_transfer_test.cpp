/*
 * Drives the transfer_tabs and answer_transfer commands against a fake shell, a hub and a store,
 * then checks the reply, the stored rows, the hub state and the emitted events. A transfer to an
 * open window takes the hub's operation slot, sends a prepare event with a token, waits for the
 * page's session, stores both sides and raises both epochs. A transfer to a new window asks no
 * page and stores before it builds the window. Further tests hold or break single steps to show
 * what survives and that no thread deadlocks. Events and requests pile up until taken, so tests
 * drain them before the step they measure.
 */
#include "windows/tab_transfer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "windows/hub_host.hpp"
#include "windows/marshalling_shell.hpp"
#include "windows/transfer_channel.hpp"

namespace quorvane {
namespace {

using namespace hub_testing;
using Rows = std::vector<std::pair<std::string, std::string>>;
using namespace std::chrono_literals;

// Polls until the condition holds or ten seconds pass. The condition may do work of its own: the
// gated tests pump the main thread's queue inside it, so progress there depends on the polling.
template <class F>
bool eventually(F&& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// The middle document is active, so moving a or c leaves the active tab in place, while moving b
// forces the source to choose a new one.
const Session kSource = session_of({doc("a"), doc("b"), doc("c")}, "b");
const Session kDestination = session_of({doc("x")}, "x");

// The session sent is kSource on each call, whatever earlier transfers moved, so a test that
// transfers twice offers a, b and c again. The epoch has to follow the hub: a value other than the
// source window's current one is refused. A null target asks for a new window.
Json transfer_args(Json target, std::vector<std::string> ids, Json before = nullptr, std::uint64_t epoch = 0,
                   Json position = nullptr) {
  return {{"target", std::move(target)}, {"ids", std::move(ids)},  {"before", std::move(before)},
          {"session", session_json(kSource)}, {"epoch", epoch}, {"position", std::move(position)}};
}

// "main" holds the source; the destination's page answers the prepare event
// as the test scripts it.
template <class ShellType = testing::FakeShell>
struct TransferHost : BasicHubHost<ShellType> {
  // Label of the destination opened in the constructor. Windows are numbered with main as 1, so
  // this is number 2 and the next new window is quorvane-3.
  std::string second;
  std::function<Json(std::uint64_t token)> answer;  // the answer_transfer arguments; null: no answer
  // Holds one entry for each answer the page gave, "ok" or the command's error, so a check on it
  // also shows how often the page was asked.
  std::vector<std::string> answer_errors;

  // The wait bounds how long a transfer blocks on the destination's answer. The default leaves
  // slow machines room; the test with a silent page passes 50ms so that it need not sit out the
  // full time.
  explicit TransferHost(std::chrono::milliseconds wait = 15s) : BasicHubHost<ShellType>(wait) {
    second = this->open_window();
    // The handler captures this, so the host has to stay where it was built. It sees each emitted
    // event and lets through just a prepare event addressed to the second window while an answer
    // is scripted.
    this->shell.set_pages([this](const testing::EmittedEvent& e) {
      if (e.event != "quorvane-prepare-transfer" || e.target != second || !answer) return;
      Json args = answer(e.payload["token"].template get<std::uint64_t>());
      if (args.is_null()) return;
      auto answered = this->invoke(second, "answer_transfer", args);
      answer_errors.push_back(answered.answer.ok ? "ok" : answered.answer.error);
    });
  }

  // The session is copied into the closure, so a temporary such as Session{} can be passed.
  void answer_with_session(const Session& session) {
    answer = [session](std::uint64_t token) {
      return Json{{"token", token}, {"session", session_json(session)}, {"error", nullptr}};
    };
  }

  // Drains the shell's events, so a second call returns just what was emitted since the first. An
  // event with a target reads as its name, "to" and the label; a broadcast is the bare name.
  std::vector<std::string> event_names() {
    std::vector<std::string> names;
    for (const auto& e : this->shell.take_events()) names.push_back(e.event + (e.target ? " to " + *e.target : ""));
    return names;
  }

  bool idle() {
    return this->with_hub([](HubState& s) { return std::holds_alternative<HubIdle>(s.operation); });
  }
  // The lookup throws for a label the hub does not hold, so call this only while the window is
  // registered.
  std::uint64_t epoch(const std::string& label) {
    return this->with_hub([&](HubState& s) { return s.windows.at(label).epoch; });
  }
};

TEST(TransferTabs, IntoAnOpenWindowStoresBothSessionsAndRaisesBothEpochs) {
  TransferHost host;
  host.answer_with_session(kDestination);
  // The page first reports a single tab. If the transfer kept this report, the list sent at the
  // end would show one tab for the destination instead of the three in its new snapshot.
  ASSERT_TRUE(host.invoke(host.second, "update_window_tabs",
                          {{"tabs", Json::parse(R"([{"id":"x","name":"Note"}])")}, {"activeId", "x"}})
                  .answer.ok);
  host.shell.take_events();
  host.shell.take_requests();

  // The ids come as c, b, but the move follows the source's order: b and c go in before x, giving
  // b, c, x with b active. The source loses its active b and falls back to a.
  auto moved = host.invoke("main", "transfer_tabs", transfer_args(host.second, {"c", "b"}, "x"));
  ASSERT_TRUE(moved.answer.ok) << moved.answer.error;
  const Session source_after = placed(session_of({doc("a")}, "a"));
  const Session destination_after = placed(session_of({doc("b"), doc("c"), doc("x")}, "b"));
  // The whole text is compared, so the order of the keys counts as well. Epoch 1 is what the
  // source page has to send with its next checkpoint.
  EXPECT_EQ(*moved.answer.text, "{\"source\":{\"session\":" + session_text(source_after) + ",\"epoch\":1},\"closeSource\":false}");
  EXPECT_EQ(host.window_rows(), (Rows{{"main", session_text(source_after)}, {host.second, session_text(destination_after)}}));
  EXPECT_EQ(host.epoch("main"), 1u);
  EXPECT_EQ(host.epoch(host.second), 1u);
  EXPECT_TRUE(host.idle());
  EXPECT_EQ(host.answer_errors, (Strings{"ok"}));

  auto events = host.shell.take_events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].event, "quorvane-prepare-transfer");
  EXPECT_EQ(events[0].payload_text, "{\"token\":1}");
  EXPECT_EQ(events[1].event, "quorvane-session");
  EXPECT_EQ(events[1].target, host.second);
  EXPECT_EQ(events[1].payload_text, "{\"session\":" + session_text(destination_after) + ",\"epoch\":1}");
  // The report was cleared: the list shows the new snapshot.
  EXPECT_EQ(events[2].event, "quorvane-windows");
  EXPECT_EQ(events[2].payload[1]["tabs"].size(), 3u);
  // The window is unminimized before it is focused. Comparing the full list fixes that order and
  // rules out further requests.
  EXPECT_EQ(host.shell.take_requests(), (Strings{"unminimize " + host.second, "focus " + host.second}));

  // Either page's older checkpoint now stores nothing.
  ASSERT_TRUE(host.invoke(host.second, "checkpoint_session", {{"session", session_json(Session{})}, {"epoch", 0}})
                  .answer.ok);
  EXPECT_EQ(host.window_rows().at(1).second, session_text(destination_after));
}

TEST(TransferTabs, MovingEverythingAsksToCloseTheSource) {
  TransferHost host;
  host.answer_with_session(Session{});
  // With a, b and c gone the source has no documents and an empty activeId, and closeSource turns
  // true. The destination answers with an empty session, which is a valid place to move tabs to.
  auto moved = host.invoke("main", "transfer_tabs", transfer_args(host.second, {"a", "b", "c"}));
  ASSERT_TRUE(moved.answer.ok) << moved.answer.error;
  EXPECT_EQ(moved.answer.value["closeSource"], true);
  EXPECT_EQ(moved.answer.value["source"]["session"]["activeId"], "");
}

TEST(TransferTabs, RefusedBeforeTheSlotIsTaken) {
  TransferHost host;
  struct Case {
    Json target;
    std::uint64_t epoch;
    std::string error;
  };
  // The second case is wrong in two ways, its target is the source itself and its epoch is 5
  // against 0, and it gets the epoch's message. The epoch is therefore compared before the target
  // is judged.
  const Case cases[] = {
      {"main", 0, "Choose a different window."},
      {"main", 5, "Tabs changed in another window. Retry after the transfer finishes."},
      {"quorvane-9", 0, "This window is no longer active."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host.invoke("main", "transfer_tabs", transfer_args(c.target, {"a"}, nullptr, c.epoch)).answer.error,
              c.error);
  }
  // A window close occupies the same single slot as a transfer, so the two can never overlap.
  host.set_operation(HubClosing{"main", 1});
  EXPECT_EQ(host.invoke("main", "transfer_tabs", transfer_args(host.second, {"a"})).answer.error,
            "Finish the operation in the other Quorvane window first.");
  host.set_operation(HubIdle{});
  EXPECT_TRUE(host.shell.take_events().empty());
  // Still 1 after four refusals: a refused call uses up no token.
  EXPECT_EQ(host.with_hub([](HubState& s) { return s.next_token; }), 1u);
}

TEST(TransferTabs, WithoutAnAnswerItFailsStoresNothingAndTellsTheDestination) {
  // No answer is scripted, so the wait runs out after 50ms. The destination was already asked to
  // prepare, which is why it must get a cancelled event carrying the same token, 1.
  TransferHost host(50ms);
  auto moved = host.invoke("main", "transfer_tabs", transfer_args(host.second, {"a"}));
  EXPECT_EQ(moved.answer.error, "The other window did not respond. Its tabs have not been moved.");
  EXPECT_EQ(host.window_rows(), Rows{});
  EXPECT_TRUE(host.idle());
  auto events = host.shell.take_events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].event, "quorvane-transfer-cancelled");
  EXPECT_EQ(events[1].target, host.second);
  EXPECT_EQ(events[1].payload_text, "1");
  EXPECT_EQ(events[2].event, "quorvane-windows");
  // The page's answer that comes after the end of the transfer.
  auto late = host.invoke(host.second, "answer_transfer", {{"token", 1}, {"session", nullptr}, {"error", nullptr}});
  // The slot is idle again by now, so token 1 matches nothing and the late answer cannot reach a
  // merge.
  EXPECT_EQ(late.answer.error, "This transfer has expired.");
}

TEST(TransferTabs, TheDestinationsAnswerDecidesTheFailure) {
  struct Case {
    Json session;
    Json error;
    std::string failure;
  };
  // In the first case a usable session arrives together with an error, and the error wins. The
  // third answers without an error but already holds a, the document being moved, so the merge
  // refuses it.
  const Case cases[] = {
      {session_json(kDestination), "The window is busy.", "The window is busy."},
      {nullptr, nullptr, "The destination did not provide its documents."},
      {session_json(session_of({doc("a")}, "a")), nullptr, "The destination already contains one of these tabs."},
  };
  for (const auto& c : cases) {
    TransferHost host;
    host.answer = [&](std::uint64_t token) { return Json{{"token", token}, {"session", c.session}, {"error", c.error}}; };
    EXPECT_EQ(host.invoke("main", "transfer_tabs", transfer_args(host.second, {"a"})).answer.error, c.failure);
    EXPECT_EQ(host.window_rows(), Rows{});
    // The source stays at epoch 0, so its page can go on saving with the epoch it already has.
    EXPECT_EQ(host.epoch("main"), 0u);
    EXPECT_TRUE(host.idle());
  }
}

TEST(AnswerTransfer, IsBoundToTheDestinationTheTokenAndOneAnswer) {
  HubHost host;
  EXPECT_EQ(host.invoke("quorvane-2", "answer_transfer", {{"token", 4}}).answer.error, "This transfer has expired.");

  auto [sender, receiver] = make_transfer_channel();
  host.set_operation(HubTransferPending{sender, "main", "quorvane-2", 4});
  // From here the slot holds the last reference to the sender, so the channel's sending end lives
  // exactly as long as the slot keeps it.
  sender.reset();
  const Json answer = {{"token", 4}, {"session", session_json(kDestination)}};
  // First the right token from the wrong window, then the right window with token 3 instead of 4.
  // Neither refusal spends the transfer, since the proper answer after them is still taken.
  EXPECT_EQ(host.invoke("main", "answer_transfer", answer).answer.error, "This transfer belongs to another window.");
  EXPECT_EQ(host.invoke("quorvane-2", "answer_transfer", {{"token", 3}}).answer.error,
            "This transfer belongs to another window.");
  ASSERT_TRUE(host.invoke("quorvane-2", "answer_transfer", answer).answer.ok);
  // The session was sent before this wait began, so a wait of zero is enough to pick it up.
  EXPECT_EQ(receiver.wait(0ms), kDestination);
  EXPECT_EQ(host.invoke("quorvane-2", "answer_transfer", answer).answer.error, "This transfer was already answered.");
  // The accepted answer moved the slot from pending to answered, and that state is what turns a
  // repeated answer away with its own message.
  EXPECT_TRUE(host.with_hub([](HubState& s) { return std::holds_alternative<HubTransferAnswered>(s.operation); }));
}

TEST(AnswerTransfer, AfterTheSourceStoppedWaiting) {
  HubHost host;
  auto [sender, receiver] = make_transfer_channel();
  // The wait has to run out before the answer is sent. The receiver object is still alive
  // afterwards, so it is the finished wait, not the receiver's destruction, that makes the send
  // fail.
  EXPECT_EQ(receiver.wait(1ms).error(), "The other window did not respond. Its tabs have not been moved.");
  host.set_operation(HubTransferPending{sender, "main", "quorvane-2", 4});
  sender.reset();
  EXPECT_EQ(host.invoke("quorvane-2", "answer_transfer", {{"token", 4}, {"error", "no"}}).answer.error,
            "The source window stopped waiting for this transfer.");
  // A sender dropped unused ends a wait at once.
  auto [unused, waiting] = make_transfer_channel();
  unused.reset();
  EXPECT_EQ(waiting.wait(10s).error(), "The other window did not respond. Its tabs have not been moved.");
}

TEST(TransferTabs, IntoANewWindowOpensItWithTheMovedDocuments) {
  TransferHost host;
  struct Case {
    Json position;
    std::string placed_at;  // the set_position request, empty: none
  };
  // Halves round away from zero: 0.5 and 10.4 become 1 and 10, while -2.5 and 2.5 become -3 and 3,
  // where -3 is then raised to the screen's edge at 0. The huge pair stops at the 32-bit limits
  // and is pulled back to 1920 - 800 = 1120 and to 0. With a null position no set_position is
  // expected.
  const Case cases[] = {
      {Json::array({0.5, 10.4}), "1,10"},
      // Rounded and saturated first, then kept on the 1920 x 1080 screen.
      {Json::array({1e12, -1e12}), "1120,0"},
      {Json::array({-2.5, 2.5}), "0,3"},
      {nullptr, ""},
  };
  std::uint64_t number = 3;
  for (const auto& c : cases) {
    // Bring one document back so that each round has something to move.
    const std::string label = format_quorvane_name(number++);
    // Each transfer raises main's epoch, so the four rounds have to send 0, 1, 2 and 3. A fixed 0
    // would be refused from the second round on.
    auto epoch = host.epoch("main");
    host.shell.take_requests();
    auto moved = host.invoke("main", "transfer_tabs", transfer_args(nullptr, {"a"}, nullptr, epoch, c.position));
    ASSERT_TRUE(moved.answer.ok) << moved.answer.error;
    EXPECT_TRUE(host.shell.has_window(label));
    auto requests = host.shell.take_requests();
    EXPECT_EQ(std::ranges::count(requests, "set_position " + label + " " + c.placed_at), c.placed_at.empty() ? 0 : 1)
        << label;
    // The new window starts at epoch 1, the same value an open destination reaches with its first
    // transfer.
    auto restored = host.invoke(label, "restore_session");
    EXPECT_EQ(*restored.answer.text, "{\"session\":" + session_text(session_of({doc("a")}, "a")) + ",\"epoch\":1}");
    EXPECT_EQ(host.epoch("main"), epoch + 1);
  }
  // Nothing was asked of any page on this road.
  for (const auto& e : host.shell.take_events()) EXPECT_NE(e.event, "quorvane-prepare-transfer");
}

// The page asks for the pointer less (80, 18); by a screen's edge that would
// leave the new window's title bar, its only handle, out of reach.
TEST(TransferTabs, ANewWindowDroppedByAScreensEdgeKeepsItsTitleBarInTheWorkArea) {
  TransferHost host;
  // Side by side: a panel along the bottom of the first, one along the top of the shorter second.
  host.shell.set_monitors({{0, 0, 1920, 1080, 1.0, platform::ScreenArea{0, 0, 1920, 1040}},
                           {1920, 0, 1280, 1024, 1.0, platform::ScreenArea{1920, 30, 1280, 994}}});
  struct Case {
    const char* where;
    double x, y;
    std::string placed_at;  // the new window is 800 wide, its title bar 39 high
  };
  // The screen that holds most of the window decides: at x 1845 it covers 75 pixels of the first
  // and 725 of the second, so it moves to 1920. On the first, x ends at 1920 - 800 = 1120 and y at
  // 1040 - 39 = 1001. On the second, x runs from 1920 to 3200 - 800 = 2400 and y from 30 to 1024 -
  // 39 = 985. In height just the title bar has to fit; the rest may hang below.
  const Case cases[] = {
      {"inside", 500, 400, "500,400"},
      {"by the first's bottom panel", 820, 1057, "820,1001"},
      {"by the first's left edge", -75, 282, "0,282"},
      {"by the second's right edge", 3115, 482, "2400,482"},
      {"under the second's top panel", 2300, -8, "2300,30"},
      {"mostly on the second across the edge", 1845, 500, "1920,500"},
      {"below the shorter second", 2300, 1042, "2300,985"},
  };
  std::uint64_t number = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    const std::string label = format_quorvane_name(number++);
    host.shell.take_requests();
    auto moved = host.invoke("main", "transfer_tabs",
                             transfer_args(nullptr, {"a"}, nullptr, host.epoch("main"), Json::array({c.x, c.y})));
    ASSERT_TRUE(moved.answer.ok) << moved.answer.error;
    auto requests = host.shell.take_requests();
    EXPECT_EQ(std::ranges::count(requests, "set_position " + label + " " + c.placed_at), 1) << ::testing::PrintToString(requests);
  }
}

TEST(TransferTabs, AFailedNewWindowGivesTheDocumentsBack) {
  TransferHost host;
  // The window cannot be built, and by then a and c are already stored under its label and taken
  // out of main, so the transfer has to undo a finished step.
  host.shell.fail_requests_to("quorvane-3", "no window today");
  auto moved = host.invoke("main", "transfer_tabs", transfer_args(nullptr, {"a", "c"}));
  EXPECT_EQ(moved.answer.error, "no window today");
  // The give-back appends the documents instead of restoring their old places: a, b, c becomes b,
  // a, c, and b stays active.
  const Session given_back = placed(session_of({doc("b"), doc("a"), doc("c")}, "b"));
  EXPECT_EQ(host.window_rows(), (Rows{{"main", session_text(given_back)}}));
  // The epoch stays at 1 although the tabs came back, so a checkpoint the source page sent before
  // the transfer still counts as out of date.
  EXPECT_TRUE(host.with_hub([](HubState& s) {
    return !s.windows.contains("quorvane-3") && s.windows.at("main").snapshot == placed(session_of({doc("b"), doc("a"), doc("c")}, "b")) &&
           s.windows.at("main").epoch == 1 && s.next_window_number == 4;
  }));
  EXPECT_TRUE(host.idle());
  auto events = host.shell.take_events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().event, "quorvane-windows");
  EXPECT_EQ(events.back().payload.size(), 2u);
  // The number stays used.
  EXPECT_EQ(host.invoke("main", "transfer_tabs", transfer_args(nullptr, {"a"}, nullptr, 1)).answer.ok, true);
  EXPECT_TRUE(host.shell.has_window("quorvane-4"));
}

TEST(TransferTabs, ARegisteredWindowThatIsNotOpenKeepsWhatItStored) {
  TransferHost host;
  // The hub knows quorvane-7 but the shell has no window for it, so there is no page to ask. Its
  // snapshot takes the place of an answer: kept stays first, a is appended and becomes active, and
  // the window is opened to show both.
  host.with_hub([](HubState& s) {
    s.windows.insert_or_assign("quorvane-7", new_window_entry(7));
    s.windows.at("quorvane-7").snapshot = session_of({doc("kept")}, "kept");
  });
  auto moved = host.invoke("main", "transfer_tabs", transfer_args("quorvane-7", {"a"}));
  ASSERT_TRUE(moved.answer.ok) << moved.answer.error;
  EXPECT_TRUE(host.shell.has_window("quorvane-7"));
  EXPECT_EQ(host.window_rows().at(1), (std::pair<std::string, std::string>{
                                          "quorvane-7", session_text(session_of({doc("kept"), doc("a")}, "a"))}));
}

// Geometry reads on a worker wait at a gate, so a test can hold the transfer
// inside its locked step.
struct GatedShell : testing::FakeShell {
  // Atomic because the test thread sets it while a worker may read it. It stays false during
  // setup, so opening windows does not stop at the gate.
  std::atomic<bool> armed{false};
  // Mutable because geometry is const yet has to lock, signal and record that it was reached.
  mutable std::mutex gate;
  mutable std::condition_variable changed;
  mutable bool entered = false;
  bool released = false;

  std::optional<platform::WindowGeometry> geometry(std::string_view label) const override {
    // Calls on the main thread pass straight through. Otherwise the thread that has to open the
    // gate could get stuck behind it.
    if (armed && !on_main_thread()) {
      std::unique_lock lock(gate);
      entered = true;
      changed.notify_all();
      // released stays true once set, so a release that comes before this wait is not lost and
      // later reads do not stop. Without a release the worker waits forever.
      changed.wait(lock, [&] { return released; });
    }
    return FakeShell::geometry(label);
  }
  bool has_entered() const {
    std::lock_guard lock(gate);
    return entered;
  }
  void release() {
    std::lock_guard lock(gate);
    released = true;
    changed.notify_all();
  }
};

TEST(TransferTabs, TheMainThreadWaitingForTheHubDuringTheMoveDoesNotDeadlock) {
  TransferHost<GatedShell> host;
  host.answer_with_session(kDestination);
  host.shell.armed = true;
  auto call = host.shell.start("main", "transfer_tabs", transfer_args(host.second, {"a"}));
  ASSERT_TRUE(eventually([&] {
    host.shell.pump();  // the destination's page answers on the main thread
    return host.shell.has_entered();
  }));
  // The transfer now holds the hub lock; the main thread runs a command that needs it.
  std::thread releaser([&] { host.shell.release(); });
  // This call needs the hub lock and may block until the worker passes the gate, which is why the
  // release comes from another thread. If the transfer waited for the main thread while holding
  // the lock, neither side could go on.
  auto checkpoint = host.invoke(host.second, "checkpoint_session",
                                {{"session", session_json(Session{})}, {"epoch", 0}});
  releaser.join();
  EXPECT_TRUE(checkpoint.answer.ok) << checkpoint.answer.error;
  auto moved = host.shell.wait(call);
  ASSERT_TRUE(moved.answer.ok) << moved.answer.error;
  EXPECT_EQ(host.epoch(host.second), 1u);
}

TEST(TransferTabs, ADestinationDestroyedDuringTheMoveKeepsWhatWasStoredForIt) {
  TransferHost<GatedShell> host;
  host.answer_with_session(kDestination);
  host.shell.armed = true;
  auto call = host.shell.start("main", "transfer_tabs", transfer_args(host.second, {"a"}));
  ASSERT_TRUE(eventually([&] {
    host.shell.pump();
    return host.shell.has_entered();
  }));
  // The destination's window goes while the transfer holds the hub in its move.
  ASSERT_TRUE(host.shell.destroy(host.second));
  host.shell.release();
  auto moved = host.shell.wait(call);
  EXPECT_EQ(moved.answer.error, "The destination closed unexpectedly; its transferred recovery data was retained.");
  // Both rows are stored although the call reports an error: the source gave up a, and the
  // destination's row holds x and a, so no document is lost or doubled. The destination's expected
  // row carries no placement, unlike the source's.
  const Session source_after = placed(session_of({doc("b"), doc("c")}, "b"));
  EXPECT_EQ(host.window_rows(), (Rows{{"main", session_text(source_after)},
                                      {host.second, session_text(session_of({doc("x"), doc("a")}, "a"))}}));
  // Pumping lets the main thread deal with the destroyed window. After it the hub has no entry for
  // the destination and the slot is idle.
  host.shell.pump();
  EXPECT_TRUE(host.with_hub([&](HubState& s) {
    return std::holds_alternative<HubIdle>(s.operation) && !s.windows.contains(host.second) &&
           s.windows.at("main").snapshot == source_after && s.windows.at("main").epoch == 1;
  }));
  Strings names = host.event_names();
  EXPECT_EQ(std::ranges::count(names, "quorvane-session to " + host.second), 0);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back(), "quorvane-windows");
}

TEST(TransferTabs, ASlotThatNoLongerHoldsTheTransferStoresNothing) {
  TransferHost host;
  // Whatever took the slot meanwhile, the move must not go ahead.
  host.shell.set_pages([&](const testing::EmittedEvent& e) {
    if (e.event != "quorvane-prepare-transfer") return;
    // Swaps the pending slot for an answered one with the same two windows and token + 1, so the
    // token alone gives the change away. std::get throws if the slot is not pending, so this also
    // requires the transfer to take the slot before it sends the event.
    auto sender = host.with_hub([](HubState& state) {
      auto pending = std::get<HubTransferPending>(state.operation);
      state.operation = HubTransferAnswered{pending.source, pending.destination, pending.token + 1};
      return pending.sender;
    });
    // The source's wait ends with a good session. What stops the move is therefore the second look
    // at the slot before anything is stored, not a missing answer.
    sender->send(kDestination);
  });
  auto moved = host.invoke("main", "transfer_tabs", transfer_args(host.second, {"a"}));
  EXPECT_EQ(moved.answer.error, "This transfer is no longer active.");
  EXPECT_EQ(host.window_rows(), Rows{});
  EXPECT_EQ(host.epoch("main"), 0u);
  EXPECT_EQ(host.epoch(host.second), 0u);
  EXPECT_TRUE(host.idle());
  Strings names = host.event_names();
  EXPECT_EQ(std::ranges::count(names, "quorvane-transfer-cancelled to " + host.second), 1);
}

// Placing the new window fails after it was built.
struct UnplaceableShell : testing::FakeShell {
  // The other calls are inherited, so the window is built as usual and just its placing fails.
  platform::ShellResult set_position(std::string_view, std::int32_t, std::int32_t) override {
    return std::unexpected(std::string("cannot move windows"));
  }
};

TEST(TransferTabs, ANewWindowThatCannotBePlacedKeepsTheMovedDocuments) {
  TransferHost<UnplaceableShell> host;
  auto moved = host.invoke("main", "transfer_tabs", transfer_args(nullptr, {"a"}, nullptr, 0, Json::array({10, 20})));
  // Unlike a window that could not be built, this one exists and can show its documents, so
  // nothing is given back: the source keeps b and c, the new window keeps a, and both are at epoch
  // 1.
  EXPECT_EQ(moved.answer.error, "cannot move windows");
  const Session source_after = placed(session_of({doc("b"), doc("c")}, "b"));
  const Session moved_session = session_of({doc("a")}, "a");
  EXPECT_EQ(host.window_rows(), (Rows{{"main", session_text(source_after)}, {"quorvane-3", session_text(moved_session)}}));
  EXPECT_TRUE(host.shell.has_window("quorvane-3"));
  EXPECT_TRUE(host.with_hub([&](HubState& s) {
    return s.windows.at("main").snapshot == source_after && s.windows.at("main").epoch == 1 &&
           s.windows.at("quorvane-3").snapshot == moved_session && s.windows.at("quorvane-3").epoch == 1;
  }));
  EXPECT_TRUE(host.idle());
  // The new window restores what it holds; the source reloads its own.
  EXPECT_EQ(*host.invoke("quorvane-3", "restore_session").answer.text,
            "{\"session\":" + session_text(moved_session) + ",\"epoch\":1}");
}

TEST(TransferTabs, AGiveBackThatCannotBeStoredLeavesTheNewEntryRegistered) {
  TransferHost host;
  // The trigger breaks deletes alone. Storing the split session still works, and the failure
  // appears when the give-back tries to remove the row of quorvane-3.
  ASSERT_TRUE(host.store->with([](StoreConnection& db) {
    return db.execute(
        "CREATE TRIGGER keep_rows BEFORE DELETE ON window_recovery BEGIN SELECT RAISE(ABORT, 'the disk is full'); END");
  }));
  host.shell.fail_requests_to("quorvane-3", "no window today");
  host.shell.take_events();
  auto moved = host.invoke("main", "transfer_tabs", transfer_args(nullptr, {"a", "c"}));
  // The store's error is reported in place of "no window today", the failure that started the
  // give-back.
  EXPECT_NE(moved.answer.error.find("the disk is full"), std::string::npos) << moved.answer.error;
  // What step 3 stored stays: the moved documents under the new label.
  const Session source_after = placed(session_of({doc("b")}, "b"));
  const Session moved_session = session_of({doc("a"), doc("c")}, "a");
  EXPECT_EQ(host.window_rows(), (Rows{{"main", session_text(source_after)}, {"quorvane-3", session_text(moved_session)}}));
  // The hub has to agree with the rows. Putting main's old snapshot back in memory would show a
  // and c there while the store has them under quorvane-3, and dropping the new entry would leave
  // them without a registered window.
  EXPECT_TRUE(host.with_hub([&](HubState& s) {
    return std::holds_alternative<HubIdle>(s.operation) && s.windows.at("main").snapshot == source_after &&
           s.windows.contains("quorvane-3") && s.windows.at("quorvane-3").snapshot == moved_session;
  }));
  // Neither the cancel nor the window list went out.
  EXPECT_EQ(host.event_names(), Strings{});
}

// The transfer itself on a shell whose window calls wait for the main thread,
// while the main thread takes the hub lock before each job it runs, as it does
// when it runs a page's command. A wait for the main thread under the hub lock
// then stalls until the shell's deadline and is recorded.
TEST(HubLocking, ATransferNeverWaitsForTheMainThreadUnderTheHubLock) {
  struct Case {
    const char* name;
    Json target;  // "second": the open window
    Json position;
    bool unplaceable;
  };
  const Case cases[] = {
      {"into an open window", "second", nullptr, false},
      {"into a new window", nullptr, Json::array({40, 30}), false},
      {"into a new window that cannot be built", nullptr, Json::array({40, 30}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BasicHubHost<MarshallingShell> host;
    // Short next to the loop's limit of 120s, so a wait under the lock runs into this deadline and
    // shows up in deadlocked instead of using up the whole test.
    host.shell.deadline = 5s;
    std::string second = host.open_window();
    if (c.unplaceable) host.shell.fail_requests_to("quorvane-3", "no window today");
    host.shell.set_pages([&](const testing::EmittedEvent& e) {
      if (e.event != "quorvane-prepare-transfer") return;
      Json args{{"token", e.payload["token"]}, {"session", session_json(kDestination)}, {"error", nullptr}};
      // Posted instead of invoked, so the handler does not wait for the command. It runs as a
      // separate job once the loop below pumps it, and its reply is not needed.
      host.shell.post_invocation(second, "answer_transfer", args, [](platform::Answer) {});
    });
    // The table's "second" is replaced by the real label, which exists only after this round's
    // window was opened. A null target passes through unchanged.
    Json args = transfer_args(c.target == "second" ? Json(second) : c.target, {"a"}, nullptr, 0, c.position);
    auto call = host.shell.start("main", "transfer_tabs", args);
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    // At most one job runs per turn, so the hub lock is taken afresh before each of them. Draining
    // the whole queue in one go would leave later jobs without that contest for the lock.
    while (!testing::FakeShell::answered(call) && std::chrono::steady_clock::now() < deadline) {
      (void)host.hub->with([](HubState&) {});
      if (!host.shell.pump_one()) std::this_thread::yield();
    }
    auto moved = host.shell.wait(call);
    EXPECT_EQ(moved.answer.ok, !c.unplaceable) << moved.answer.error;
    EXPECT_FALSE(host.shell.deadlocked);
    EXPECT_GT(host.shell.marshalled, 0);  // the shell was asked from the worker
  }
}

TEST(WindowCoordinate, RoundsHalvesAwayFromZeroAndSaturates) {
  // Each value sits on an edge. NaN gives 0, and -0.5 gives -1 where rounding to even would give
  // 0. 2147483646.6 rounds up to exactly the largest 32-bit value, and -3e9 lies below the
  // smallest and is held there.
  EXPECT_EQ(window_coordinate(std::nan("")), 0);
  EXPECT_EQ(window_coordinate(-0.5), -1);
  EXPECT_EQ(window_coordinate(2147483646.6), 2147483647);
  EXPECT_EQ(window_coordinate(-3e9), -2147483648);
}

}  // namespace
}  // namespace quorvane
