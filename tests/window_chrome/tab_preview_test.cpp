/*
 * Tests the small window that follows the pointer while a tab is dragged. Starting builds the
 * window through main-thread jobs, records its owner and native window, and runs a follower thread
 * that posts moves until the record's shared running flag is cleared. Stopping, or a start from
 * another window, clears the flag. As the follower runs beside the test, checks of the log allow
 * for extra moves, and the end of the thread is seen from the flag's use count.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <thread>

#include "window_chrome/tab_preview.hpp"
#include "windows/hub_host.hpp"

namespace quorvane {
namespace {

using hub_testing::HubHost;
using hub_testing::Json;
using hub_testing::Strings;

// The limit counts characters, not bytes: 150 two-byte characters are cut to 100, which is 200
// bytes, and none is split. Control characters below 0x20 are escaped, in short form where JSON
// has one; 0x7f and characters beyond ASCII pass through unchanged.
TEST(TabPreviewScript, CarriesTheFirstHundredCharactersAsAJsonString) {
  struct Row {
    std::string title;
    bool dark;
    std::string expected;
  };
  const std::string hundred_e(100, 'e');
  std::string accented;
  for (int i = 0; i < 150; ++i) accented += "\xC3\xA9";  // é, two bytes each
  std::string accented_100;
  for (int i = 0; i < 100; ++i) accented_100 += "\xC3\xA9";
  const Row rows[] = {
      {"notes.md", false, R"(window.__QUORVANE_DRAG_PREVIEW__={title:"notes.md",dark:false};)"},
      {"a \"quoted\" \\ path\nnext", true,
       R"(window.__QUORVANE_DRAG_PREVIEW__={title:"a \"quoted\" \\ path\nnext",dark:true};)"},
      {std::string("\b\t\f\r\x01\x1f\x7f", 7), false,
       "window.__QUORVANE_DRAG_PREVIEW__={title:\"\\b\\t\\f\\r\\u0001\\u001f\x7f\",dark:false};"},
      {std::string(150, 'e'), false, "window.__QUORVANE_DRAG_PREVIEW__={title:\"" + hundred_e + "\",dark:false};"},
      {accented, false, "window.__QUORVANE_DRAG_PREVIEW__={title:\"" + accented_100 + "\",dark:false};"},
      {"\xF0\x9F\x93\x9D", false, "window.__QUORVANE_DRAG_PREVIEW__={title:\"\xF0\x9F\x93\x9D\",dark:false};"},
  };
  for (const auto& row : rows) EXPECT_EQ(tab_preview_script(row.title, row.dark), row.expected) << row.title;
}

TEST(TabPreviewPoint, SitsBelowRightOfThePointerInThirtyTwoBits) {
  using P = std::pair<std::int32_t, std::int32_t>;
  constexpr auto max = std::numeric_limits<std::int32_t>::max();
  constexpr auto min = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(preview_point(100, 200), (P{114, 218}));
  EXPECT_EQ(preview_point(std::nan(""), 200), (P{14, 218}));
  EXPECT_EQ(preview_point(100.9, -0.9), (P{114, 18}));  // truncated toward zero
  EXPECT_EQ(preview_point(-100.9, 200), (P{-86, 218}));
  EXPECT_EQ(preview_point(1e12, 1e12), (P{max, max}));  // clamped, and no overflow past the end
  EXPECT_EQ(preview_point(-1e12, -1e12), (P{min + 14, min + 18}));
}

struct Preview : ::testing::Test {
  HubHost host;
  Preview() {
    host.shell.add_window("quorvane-2");
    host.shell.set_pointer(platform::ScreenPosition{100, 200});
    // Clears what the setup logged, so that a test's log begins with the preview's own requests.
    host.shell.take_requests();
  }
  TabPreviewState& state() { return *host.app.state.get<TabPreviewState>(); }
  // Returns a copy made inside with(). The copy shares the running flag, so a kept record counts
  // as one holder of it in follower_ended.
  std::optional<TabPreview> record() { return *state().with([](std::optional<TabPreview>& p) { return p; }); }
  platform::NativeWindow preview_window() { return host.shell.native_of(kTabPreviewLabel); }
  testing::FakeShell::Result start(const std::string& label, const std::string& title = "notes.md") {
    return host.invoke(label, "start_tab_preview", Json{{"title", title}, {"dark", true}});
  }
  // Waits until the follower thread has let go of its flag: it has ended. The
  // test's copy and the state's list of followers keep theirs. A move the follower
  // posted just before it saw the stop holds a copy too: such jobs are dropped, as
  // the main loop would run them and find the preview stopped.
  bool follower_ended(const std::shared_ptr<std::atomic<bool>>& flag) {
    // The time limit turns a follower that does not end into a failed check instead of a hanging
    // test. The flag is taken by reference because a copy for the parameter would raise the count
    // to 3 and the loop would never finish.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (flag.use_count() > 2) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      host.shell.drop_jobs();
      std::this_thread::yield();
    }
    return true;
  }
};

TEST_F(Preview, StartBuildsAClickThroughWindowBesideThePointer) {
  auto started = start("main");
  ASSERT_TRUE(started.answer.ok) << started.answer.error;
  EXPECT_EQ(started.answer.value, nullptr);
  // The follower may already have moved it once more, to the same place.
  auto requests = host.shell.take_requests();
  ASSERT_GE(requests.size(), 4u);
  // The order matters to the user: the window ignores the cursor and is in its place before it is
  // shown, so it neither catches the drag nor flashes elsewhere. The place is 100 + 14, 200 + 18.
  EXPECT_EQ(Strings(requests.begin(), requests.begin() + 4),
            (Strings{"create quorvane-tab-preview", "ignore_cursor_events quorvane-tab-preview 1",
                     "set_position quorvane-tab-preview 114,218", "show quorvane-tab-preview"}));
  for (auto it = requests.begin() + 4; it != requests.end(); ++it)
    EXPECT_EQ(*it, "set_position quorvane-tab-preview 114,218");
  auto window = host.shell.window(kTabPreviewLabel);
  ASSERT_TRUE(window);
  const auto& config = window->config;
  EXPECT_EQ(config.title, "Quorvane tab preview");
  EXPECT_EQ(config.url, "index.html");
  EXPECT_EQ(config.width, 260);
  EXPECT_EQ(config.height, 46);
  EXPECT_TRUE(config.transparent && config.always_on_top && config.skip_taskbar);
  EXPECT_FALSE(config.decorations || config.focus || config.focusable || config.shadow);
  EXPECT_EQ(config.initialization_script, tab_preview_script("notes.md", true));
  EXPECT_TRUE(window->ignores_cursor && window->visible);
  auto preview = record();
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->owner, "main");
  EXPECT_EQ(preview->window, preview_window());
}

TEST_F(Preview, AnotherWindowsStartTakesItOverAndTheOldFollowerEnds) {
  ASSERT_TRUE(start("main").answer.ok);
  auto first = record();
  auto first_window = preview_window();
  ASSERT_TRUE(start("quorvane-2").answer.ok);
  // The first record is a copy taken before the takeover, but its flag is shared, so it shows that
  // the new start stopped the old follower.
  EXPECT_FALSE(first->running->load());
  auto second = record();
  EXPECT_EQ(second->owner, "quorvane-2");
  EXPECT_NE(second->window, first_window);
  EXPECT_EQ(preview_window(), second->window);
  host.shell.drop_jobs();
  EXPECT_TRUE(follower_ended(first->running));
}

TEST_F(Preview, OnlyTheOwnerStopsItAndItsFollowerEnds) {
  ASSERT_TRUE(start("main").answer.ok);
  auto running = record()->running;
  // A stop from a window that is not the owner succeeds and changes nothing, so a late stop cannot
  // end a preview that another window has taken over.
  EXPECT_TRUE(host.invoke("quorvane-2", "stop_tab_preview").answer.ok);
  EXPECT_TRUE(running->load());
  EXPECT_TRUE(host.shell.has_window(kTabPreviewLabel));
  host.shell.take_requests();
  EXPECT_TRUE(host.invoke("main", "stop_tab_preview").answer.ok);
  EXPECT_FALSE(running->load());
  EXPECT_FALSE(host.shell.has_window(kTabPreviewLabel));
  EXPECT_FALSE(record());
  host.shell.drop_jobs();
  EXPECT_TRUE(follower_ended(running));
}

TEST_F(Preview, AStopWhileTheWindowIsBuiltLeavesNoPreview) {
  // The start waits for main-thread jobs, so it runs on a second thread while this one acts as the
  // main loop. Calling it here directly would leave nobody to run the jobs it waits for.
  auto started = std::async(std::launch::async, [&] {
    return start_tab_preview(host.shell, state(), "main", "notes.md", false);
  });
  // The build runs in the first main-thread job; the stop comes right after it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Runs one job at a time so that the stop lands between the build and the steps that follow it;
  // a full pump could run past that point.
  while (!host.shell.has_window(kTabPreviewLabel) && std::chrono::steady_clock::now() < deadline)
    host.shell.pump_one();
  ASSERT_TRUE(host.shell.has_window(kTabPreviewLabel));
  hide_tab_preview(host.app.shell, host.app.state.get<TabPreviewState>().get(), "main");
  while (started.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) host.shell.pump_one();
  // Being stopped halfway is not an error: the start reports success, though neither window nor
  // record is left.
  EXPECT_TRUE(started.get());
  EXPECT_FALSE(host.shell.has_window(kTabPreviewLabel));
  EXPECT_FALSE(record());
}

TEST_F(Preview, AStopDestroysOnlyThePreviewItsRecordBuilt) {
  ASSERT_TRUE(start("main").answer.ok);
  // A newer preview window than the one main's record names.
  (void)state().with([](std::optional<TabPreview>& p) { p->window = 1; });
  host.shell.take_requests();
  hide_tab_preview(host.app.shell, host.app.state.get<TabPreviewState>().get(), "main");
  EXPECT_TRUE(host.shell.has_window(kTabPreviewLabel));
  EXPECT_FALSE(record());
}

TEST_F(Preview, FailuresCarryTheShellsTextAndKeepTheRecord) {
  host.shell.fail_requests_to(kTabPreviewLabel, "the preview window could not be built");
  auto failed = start("main");
  EXPECT_FALSE(failed.answer.ok);
  EXPECT_EQ(failed.answer.error, "the preview window could not be built");
  // The record outlives the failed build, so main still counts as the owner.
  EXPECT_EQ(record()->owner, "main");

  // A missing argument is rejected with a text that names it.
  auto missing = host.invoke("main", "start_tab_preview", Json{{"title", "x"}});
  EXPECT_FALSE(missing.answer.ok);
  EXPECT_NE(missing.answer.error.find("dark"), std::string::npos) << missing.answer.error;
}

TEST_F(Preview, AnUnreadablePointerLeavesTheShellsPlace) {
  host.shell.set_pointer(std::unexpected(std::string("no pointer")));
  ASSERT_TRUE(start("main").answer.ok);
  // No set_position appears, from the start or from the follower. The whole log can be compared
  // here because a follower without a pointer position posts no moves.
  EXPECT_EQ(host.shell.take_requests(), (Strings{"create quorvane-tab-preview",
                                                 "ignore_cursor_events quorvane-tab-preview 1",
                                                 "show quorvane-tab-preview"}));
}

}  // namespace
}  // namespace quorvane
