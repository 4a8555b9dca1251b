/*
 * Runs the frame plugin against a fake shell, from installing the title bar to removing it on a
 * close request. Installing turns the window's decorations off and registers a host listener for
 * frame-page-load; a page load then makes that listener evaluate the scripts in the page and put a
 * snap overlay over the maximise button. The tests read the outcome from the shell's request and
 * event logs and from the overlay table. Taking a log also empties it, so the tests take it once
 * beforehand to drop what the setup left there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kesti-plugin-frame/src/lib.hpp"
#include "kesti-plugin-frame/src/snap.hpp"
#include "kesti-plugin-frame/src/titlebar_scripts.hpp"
#include "support/fake_shell.hpp"

namespace kesti_frame {
namespace {

using quorvane::platform::WindowAbilities;
using quorvane::testing::FakeShell;
using Strings = std::vector<std::string>;

struct FramePlugin : ::testing::Test {
  FakeShell shell{FakeShell::open_setup()};
  // The plugin must be registered before the windows are used: a page load sends its event even to
  // a window without a title bar.
  FramePlugin() {
    auto config = default_frame_config();
    config.titlebar_height = 39;
    shell.register_plugin(frame_plugin_init(config));
    shell.add_window("main");
    shell.add_window("quorvane-tab-preview");
  }
  // The scripts each window's page got, and the overlays laid over it.
  std::size_t evaluations(const std::string& label) {
    // Counts by line prefix and uses up the whole request log, so a second call sees just what
    // came after the first.
    std::size_t n = 0;
    for (const auto& line : shell.take_requests())
      if (line.starts_with("eval " + label + " ")) ++n;
    return n;
  }
  // The table is looked up through the shell's overlay windows, so it belongs to this fixture's
  // shell and starts empty for each test.
  SnapOverlays& table() { return snap_states(shell.overlays()); }
  std::optional<SnapState> overlay(const std::string& label) { return table().entry(shell.native_of(label)); }
  // Loading queues work that runs when the shell is pumped; without the pump the scripts and the
  // overlay would not be there to check.
  void page_load(const std::string& label) {
    shell.load_page(label);
    shell.pump();
  }
};

TEST_F(FramePlugin, APageLoadWithoutTheTitleBarOnlySendsTheEvent) {
  shell.take_events();
  page_load("quorvane-tab-preview");
  auto events = shell.take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].target, "quorvane-tab-preview");
  EXPECT_EQ(events[0].event, "frame-page-load");
  EXPECT_EQ(events[0].payload_text, "null");
  EXPECT_EQ(evaluations("quorvane-tab-preview"), 0u);
  EXPECT_EQ(table().size(), 0u);
}

TEST_F(FramePlugin, InstallTurnsDecorationsOffAndEachPageLoadDecoratesThePage) {
  ASSERT_TRUE(install_frame_titlebar(shell, "main", 39));
  EXPECT_FALSE(shell.window("main")->decorations);
  // Drops the requests made by the installation, so that the single one left below is the page's
  // script.
  shell.take_requests();
  page_load("main");
  auto requests = shell.take_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], "eval main " + build_titlebar_scripts(39, Strings{"minimize", "maximize", "close"}));
  auto entry = overlay("main");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->height, 39u);
  EXPECT_EQ(entry->width, 46u);
  // Places count from the right edge starting at 0: close is 0 and maximise is 1.
  EXPECT_EQ(entry->index, 1u);
}

// The abilities are, in order, minimise, maximise, resize and close. The maximise button needs
// both the second and the third. The overlay's index depends on the close button alone: 1 when it
// is there, 0 when it is not, even if the list has no maximise button.
TEST_F(FramePlugin, TheButtonListAndIndexFollowTheWindowsAbilities) {
  struct Row {
    WindowAbilities abilities;
    Strings buttons;
    std::uint32_t index;
  };
  const Row rows[] = {
      {{true, true, true, true}, {"minimize", "maximize", "close"}, 1},
      {{true, true, false, true}, {"minimize", "close"}, 1},  // maximisable but not resizable
      {{true, false, true, true}, {"minimize", "close"}, 1},
      {{true, true, true, false}, {"minimize", "maximize"}, 0},  // no close: the rightmost place
      {{false, false, false, false}, {}, 0},
  };
  // Installed once for all the rows: the abilities are read again at each page load, so changing
  // them needs no new installation.
  ASSERT_TRUE(install_frame_titlebar(shell, "main", 39));
  for (const auto& row : rows) {
    shell.set_abilities("main", row.abilities);
    EXPECT_EQ(caption_buttons(shell, "main"), row.buttons);
    shell.take_requests();
    page_load("main");
    EXPECT_EQ(shell.take_requests(), (Strings{"eval main " + build_titlebar_scripts(39, row.buttons)}));
    EXPECT_EQ(overlay("main")->index, row.index);
  }
  // A failed query counts as no: no buttons.
  shell.fail_requests_to("main", "the window is gone");
  EXPECT_EQ(caption_buttons(shell, "main"), Strings{});
}

// Listeners add up, so one page load evaluates the scripts twice, but the overlay table is keyed
// by the native window and the second overlay replaces the first.
TEST_F(FramePlugin, InstallingTwiceDecoratesTwiceAndLeavesOneOverlay) {
  ASSERT_TRUE(install_frame_titlebar(shell, "main", 39));
  ASSERT_TRUE(install_frame_titlebar(shell, "main", 39));
  EXPECT_EQ(shell.host_listeners("main", "frame-page-load"), 2u);
  shell.take_requests();
  page_load("main");
  EXPECT_EQ(evaluations("main"), 2u);
  EXPECT_EQ(table().size(), 1u);
  EXPECT_EQ(shell.overlays().overlays().size(), 1u);
}

TEST_F(FramePlugin, ACloseRequestRemovesTheOverlayAndTheListenersThatDelivered) {
  ASSERT_TRUE(install_frame_titlebar(shell, "main", 39));
  page_load("main");
  ASSERT_TRUE(overlay("main"));
  // The page holds its window's close requests back: the window stays.
  ASSERT_TRUE(shell.invoke("main", "plugin:event|listen", {{"event", "kesti://close-requested"}}).answer.ok);
  // The close request alone triggers the cleanup. As the window survives it, the lookups by label
  // below still work and show that the overlay went because of the request and not because the
  // window was destroyed.
  ASSERT_TRUE(shell.close("main"));
  shell.pump();
  EXPECT_FALSE(overlay("main"));
  EXPECT_TRUE(shell.overlays().overlays().empty());
  EXPECT_EQ(shell.host_listeners("main", "frame-page-load"), 0u);

  // The event alone now does nothing; installing again brings back the scripts and the overlay.
  shell.take_requests();
  // The event is sent directly, without a page load, to show that nothing on the host side still
  // answers it.
  ASSERT_TRUE(shell.emit_to("main", "frame-page-load", nullptr));
  shell.pump();
  EXPECT_EQ(evaluations("main"), 0u);
  EXPECT_FALSE(overlay("main"));
  ASSERT_TRUE(install_frame_titlebar(shell, "main", 39));
  ASSERT_TRUE(shell.emit_to("main", "frame-page-load", nullptr));
  shell.pump();
  EXPECT_EQ(evaluations("main"), 1u);
  EXPECT_TRUE(overlay("main"));
}

TEST_F(FramePlugin, FailuresCarryTheShellsOwnText) {
  shell.fail_requests_to("main", "the window request could not be delivered");
  auto installed = install_frame_titlebar(shell, "main", 39);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().text(), "the window request could not be delivered");
  // A failed installation leaves no listener behind, so a later page load cannot decorate the
  // page.
  EXPECT_EQ(shell.host_listeners("main", "frame-page-load"), 0u);

  // Another window is used here because requests to main already fail; this error comes from
  // looking up the native handle.
  shell.fail_native_window("quorvane-tab-preview", "no native window yet");
  auto scheduled = schedule_snap_overlay_window(shell, "quorvane-tab-preview", 39, 46, 1);
  ASSERT_FALSE(scheduled);
  EXPECT_EQ(scheduled.error().text(), "no native window yet");
  EXPECT_EQ(schedule_snap_overlay_removal(shell, "nowhere").error().text(), "window `nowhere` not found");
}

TEST_F(FramePlugin, OverlayEventsReachTheWindowsPage) {
  ASSERT_TRUE(install_frame_titlebar(shell, "main", 39));
  page_load("main");
  shell.take_events();
  // The overlay exists only after the page load above, and the dereference relies on that.
  auto o = *shell.overlays().overlay_of(shell.native_of("main"));
  shell.overlays().send(o, quorvane::platform::window_message::kNcMouseMove, quorvane::platform::pack_point(1200, 7));
  auto events = shell.take_events();
  // The first move over the overlay gives two events, the position before the enter. The position
  // travels as a JSON array of x and y, the enter with a null payload.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].event, "kesti-frame://snap/mousemove");
  EXPECT_EQ(events[0].payload_text, "[1200,7]");
  EXPECT_EQ(events[1].event, "kesti-frame://snap/mouseenter");
  EXPECT_EQ(events[1].target, "main");
  EXPECT_EQ(events[1].payload_text, "null");
}

// The values are process-wide and stored once: the checks run in a fresh process of their own.
TEST(FrameConfiguration, ASecondStoreKeepsTheFirstColoursButTakesTheNewHeight) {
  // The threadsafe style runs the test binary again for the child, so it starts without the values
  // that the fixture's plugin stored in this process. A plain fork would inherit them and the
  // check of the defaults would fail. The defaults are read before the first frame_plugin_init,
  // and the child reports through its exit code: 0 when both checks hold.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool defaults = frame_titlebar_height() == 32 && frame_button_width() == 46 && !frame_auto_inject() &&
                        snap_overlay_enabled() && frame_colour(FrameColour::hover_dark) == "rgba(255,255,255,0.1)";
        auto first = default_frame_config();
        first.close_hover_bg = "#202020";
        (void)frame_plugin_init(first);
        auto second = default_frame_config();
        second.close_hover_bg = "#ffffff";
        second.titlebar_height = 39;
        auto plugin = frame_plugin_init(second);
        bool stored = plugin.name == "frame" && frame_titlebar_height() == 39 &&
                      frame_colour(FrameColour::close_hover) == "#202020" &&
                      build_titlebar_scripts(39).find("\"#202020\"") != std::string::npos;
        std::exit(defaults && stored ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kesti_frame
