/*
 * Drives the new_window command from the call to the events it leaves behind. A call reserves the
 * hub's single operation slot and a window number, builds the window on the main thread, then
 * frees the slot and broadcasts the window list. Most tests use invoke, which runs a command to
 * its answer; the overlap test uses start and wait so that several commands are in flight at once.
 * The running number is checked throughout, since a label must not be reused after a failure.
 */
#include "windows/new_window.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "windows/hub_host.hpp"

namespace quorvane {
namespace {

using namespace hub_testing;

// Waits for a condition that another thread brings about.
template <class F>
bool eventually(F&& condition) {
  // Bounds the wait, so a condition that never comes true fails the test after ten seconds instead
  // of hanging it. The condition is called repeatedly and must be safe to repeat.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

struct NewWindowHost : HubHost {
  // The position is set so that the copy test can see it dropped: width 1100 and min_width 500
  // carry over, while x 40 and y 30 do not.
  NewWindowHost() {
    platform::WindowConfig main;
    main.label = "main";
    main.title = "Configured";
    main.url = "index.html";
    main.width = 1100;
    main.height = 800;
    main.min_width = 500;
    main.x = 40;
    main.y = 30;
    context.config.windows = {main};
  }

  // True from the moment a build has taken the slot until it ends, which tells a test that the
  // first call is really under way.
  bool creating() {
    return with_hub([](HubState& s) { return std::holds_alternative<HubCreatingWindow>(s.operation); });
  }
};

TEST(NewWindow, BuildsACopyOfTheConfiguredWindowUnderTheNextLabel) {
  NewWindowHost host;
  auto made = host.invoke("main", "new_window");
  ASSERT_TRUE(made.answer.ok) << made.answer.error;
  // The text is raw JSON, so the label comes with its quotes.
  EXPECT_EQ(*made.answer.text, "\"quorvane-2\"");
  auto window = host.shell.window("quorvane-2");
  ASSERT_TRUE(window);
  EXPECT_EQ(window->config.title, "Quorvane");
  EXPECT_EQ(window->config.width, 1100);
  EXPECT_EQ(window->config.min_width, 500);
  EXPECT_FALSE(window->config.x || window->config.y);
  EXPECT_FALSE(window->decorations);  // the title bar is installed

  auto events = host.shell.take_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].event, "frame-page-load");
  EXPECT_EQ(events[0].target, "quorvane-2");
  EXPECT_EQ(events[1].event, "quorvane-windows");
  EXPECT_EQ(events[1].payload.back(), Json::parse(R"({"label":"quorvane-2","number":2,"tabs":[],"activeId":""})"));
  EXPECT_TRUE(host.with_hub([](HubState& s) { return std::holds_alternative<HubIdle>(s.operation); }));
  // The page that starts in it finds its entry.
  auto restored = host.invoke("quorvane-2", "restore_session");
  // The new window answers an empty session, not null, so its entry already had a snapshot.
  EXPECT_EQ(*restored.answer.text, R"({"session":{"documents":[],"activeId":"","layout":null},"epoch":0})");
}

TEST(NewWindow, AnOverlappingCallIsRefusedAndUsesNoNumber) {
  NewWindowHost host;
  // The first build waits for the main thread, which this test pumps only at the end.
  auto first = host.shell.start("main", "new_window");
  // Without this wait the second call could take the slot first and the two answers would swap.
  ASSERT_TRUE(eventually([&] { return host.creating(); }));
  auto second = host.shell.start("main", "new_window");
  auto exit = host.shell.start("main", "request_exit");
  auto list = host.shell.start("main", "list_windows");
  auto tabs = host.shell.start("main", "update_window_tabs", {{"tabs", Json::array()}, {"activeId", ""}});
  // The refusal arrives while the first build is still waiting, so it does not depend on the main
  // thread.
  ASSERT_TRUE(eventually([&] { return testing::FakeShell::answered(second); }));
  const std::string busy = "Finish the operation in the other Quorvane window first.";
  EXPECT_EQ(host.shell.wait(second).answer.error, busy);
  EXPECT_EQ(host.shell.wait(exit).answer.error, busy);
  EXPECT_TRUE(host.shell.wait(list).answer.ok);
  EXPECT_TRUE(host.shell.wait(tabs).answer.ok);
  EXPECT_EQ(*host.shell.wait(first).answer.text, "\"quorvane-2\"");
  // The number is 3, not 4, because the refused call took none.
  EXPECT_EQ(*host.invoke("main", "new_window").answer.text, "\"quorvane-3\"");
}

TEST(NewWindow, AFailedBuildRemovesTheEntryAndKeepsItsNumberUsed) {
  NewWindowHost host;
  // The label is known in advance because the next number is 2; the failure is set before the
  // window exists.
  host.shell.fail_requests_to("quorvane-2", "the window cannot be built");
  EXPECT_EQ(host.invoke("main", "new_window").answer.error, "the window cannot be built");
  auto events = host.shell.take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload.size(), 1u);  // never listed
  EXPECT_TRUE(host.with_hub([](HubState& s) {
    // Only "main" is left and the slot is free, but the counter has moved from 2 to 3.
    return s.windows.size() == 1 && std::holds_alternative<HubIdle>(s.operation) && s.next_window_number == 3;
  }));
  EXPECT_EQ(*host.invoke("main", "new_window").answer.text, "\"quorvane-3\"");
  auto listed = host.invoke("main", "list_windows");
  EXPECT_EQ(listed.answer.value.back()["label"], "quorvane-3");
}

TEST(NewWindow, RefusedWhileBusy) {
  NewWindowHost host;
  for (const auto& [name, slot] : busy_slots()) {
    host.set_operation(slot);
    EXPECT_EQ(host.invoke("main", "new_window").answer.error,
              "Finish the operation in the other Quorvane window first.")
        << name;
  }
  // Still 2 after a refusal for every busy slot: the slot is checked before a number is issued.
  EXPECT_EQ(host.with_hub([](HubState& s) { return s.next_window_number; }), 2u);
}

}  // namespace
}  // namespace quorvane
