/*
 * Calls the commands that hide, show and redecorate a window, and the one that stops a tab
 * preview, as a page would call them, and checks what reaches the fake shell. Each test starts
 * with a preview owned by "main" and invokes commands under a chosen caller label, because the
 * label decides which window and whose preview are affected. The outcome is read from the answer,
 * from the window state and from the recorded requests and events. Taking those records empties
 * them, so each take covers only what happened since the last one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "kesti-plugin-frame/src/snap.hpp"
#include "windows/hub_host.hpp"

namespace quorvane {
namespace {

using hub_testing::HubHost;
using hub_testing::Json;

// Keeps its own reference to the flag it hands to the preview state, so a test can still read the
// flag after a command has dropped the preview.
struct PreviewedHost : HubHost {
  std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(true);
  PreviewedHost() {
    shell.add_window("quorvane-2");
    shell.add_window(kTabPreviewLabel);
    (void)app.state.get<TabPreviewState>()->with([&](std::optional<TabPreview>& p) { p = TabPreview{"main", running, shell.native_of(kTabPreviewLabel)}; });
    // Starts each test with an empty request list, since the exact comparisons below must see only
    // what the commands sent.
    shell.take_requests();
  }
  // Needs both the flag and the open window, so a preview that lost just one of them already
  // counts as stopped.
  bool preview_running() const { return running->load() && shell.has_window(kTabPreviewLabel); }
};

TEST(VisibilityCommands, ConcealStopsOnlyTheCallersPreviewThenHides) {
  PreviewedHost host;
  auto other = host.invoke("quorvane-2", "conceal_window");
  EXPECT_TRUE(other.answer.ok) << other.answer.error;
  EXPECT_TRUE(host.preview_running());
  // The exact list also shows that no request went to the preview window.
  EXPECT_EQ(host.shell.take_requests(), (hub_testing::Strings{"hide quorvane-2"}));

  auto own = host.invoke("main", "conceal_window");
  EXPECT_TRUE(own.answer.ok) << own.answer.error;
  EXPECT_FALSE(host.preview_running());
  EXPECT_FALSE(host.shell.window("main")->visible);
}

TEST(VisibilityCommands, RevealShowsThenFocusesAndReportsTheFirstFailure) {
  PreviewedHost host;
  (void)host.invoke("main", "conceal_window");
  host.shell.take_requests();
  auto shown = host.invoke("main", "reveal_window");
  EXPECT_EQ(shown.answer.value, nullptr);
  EXPECT_EQ(host.shell.take_requests(), (hub_testing::Strings{"show main", "focus main"}));
  EXPECT_EQ(host.shell.focused_window(), "main");

  // The show request is still recorded although it fails, so the list below can tell a failed show
  // from one never sent.
  host.shell.fail_requests_to("quorvane-2", "the window request could not be delivered");
  auto failed = host.invoke("quorvane-2", "reveal_window");
  EXPECT_FALSE(failed.answer.ok);
  EXPECT_EQ(failed.answer.error, "the window request could not be delivered");
  EXPECT_EQ(host.shell.take_requests(), (hub_testing::Strings{"show quorvane-2"}));  // no focus after a failed show
  EXPECT_EQ(host.invoke("quorvane-2", "conceal_window").answer.error, "the window request could not be delivered");
}

TEST(VisibilityCommands, RestoreCaptionReachesOnlyTheCallerAndNeverFails) {
  PreviewedHost host;
  host.shell.take_events();
  auto restored = host.invoke("quorvane-2", "restore_caption");
  EXPECT_TRUE(restored.answer.ok);
  EXPECT_EQ(restored.answer.value, nullptr);
  auto events = host.shell.take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].target, "quorvane-2");
  EXPECT_EQ(events[0].event, "frame-page-load");
  EXPECT_EQ(events[0].payload_text, "null");
  // Restoring leaves the native decorations off; the work is done by the script evaluated in the
  // page, which is counted below.
  EXPECT_FALSE(host.shell.window("quorvane-2")->decorations);
  // The event reached the listener that the installation registered: the page is decorated again.
  auto requests = host.shell.take_requests();
  EXPECT_EQ(std::ranges::count_if(requests, [](const std::string& r) { return r.starts_with("eval quorvane-2 "); }), 1);
  auto& overlays = kesti_frame::snap_states(host.shell.overlays());
  EXPECT_TRUE(overlays.entry(host.shell.native_of("quorvane-2")));

  // Restoring twice installs twice; one overlay entry remains.
  EXPECT_TRUE(host.invoke("quorvane-2", "restore_caption").answer.ok);
  host.shell.pump();
  EXPECT_EQ(host.shell.host_listeners("quorvane-2", "frame-page-load"), 2u);
  // The reference taken above sees the second installation too, so a size of 1 means the entry was
  // reused and not added again.
  EXPECT_EQ(overlays.size(), 1u);
  EXPECT_EQ(host.shell.overlays().overlays().size(), 1u);

  // Unlike reveal and conceal, this command answers ok even when requests to its window fail.
  host.shell.fail_requests_to("quorvane-2", "gone");
  EXPECT_TRUE(host.invoke("quorvane-2", "restore_caption").answer.ok);
}

// A caller that owns no preview still gets ok, so only preview_running shows that its call changed
// nothing.
TEST(VisibilityCommands, StopTabPreviewActsOnlyForItsOwner) {
  PreviewedHost host;
  EXPECT_TRUE(host.invoke("quorvane-2", "stop_tab_preview").answer.ok);
  EXPECT_TRUE(host.preview_running());
  EXPECT_TRUE(host.invoke("main", "stop_tab_preview").answer.ok);
  EXPECT_FALSE(host.preview_running());
  EXPECT_TRUE(host.invoke("main", "stop_tab_preview").answer.ok);  // nothing left to stop
}

}  // namespace
}  // namespace quorvane
