/*
 * Checks the exact JSON text that the tab_drop_target command answers with. The fixture lays out
 * two ordinary windows and a preview window in a fake shell; a test then scripts the pointer and
 * the window under it, and invokes the command from main. Positions go in as screen pixels, while
 * x comes back in the logical pixels of the target window.
 */
#include <gtest/gtest.h>

#include "window_chrome/drop_target.hpp"
#include "window_chrome/tab_preview_state.hpp"
#include "windows/hub_host.hpp"

namespace quorvane {
namespace {

using hub_testing::HubHost;

struct Drop : ::testing::Test {
  HubHost host;
  Drop() {
    host.shell.set_geometry("main", {100, 50, 1000, 700});
    // The last value is the scale: at 1.5 the 1200 pixels of width are 800 logical ones.
    host.shell.add_window("quorvane-2", {1200, 100, 1200, 800, false, false, true, 1.5});
    // Large enough to contain the pointer used with it below, so a null target there cannot come
    // from its rectangle.
    host.shell.add_window(kTabPreviewLabel, {0, 0, 3000, 3000});
  }
  std::string answer(const std::string& under, double x, double y) {
    // An empty name becomes window 0, which stands for no window of the program.
    host.shell.set_window_at(under.empty() ? 0 : host.shell.native_of(under));
    host.shell.set_pointer(platform::ScreenPosition{x, y});
    auto result = host.invoke("main", "tab_drop_target");
    return result.answer.ok ? *result.answer.text : "error: " + result.answer.error;
  }
};

TEST_F(Drop, NamesTheProgramsWindowUnderThePointer) {
  struct Row {
    const char* name;
    std::string under;
    double x, y;
    std::string expected;
  };
  // x is the distance from the window's left edge divided by its scale: (1500 - 1200) / 1.5 = 200.
  // The caption buttons take the last 138 of the 800 logical pixels, so titleBar turns false at
  // 662 while target and x stay filled in. The last row uses a point 50 pixels past main's right
  // edge at 1100.
  const Row rows[] = {
      {"own tab strip", "main", 130, 60,
       R"({"target":"main","x":30.0,"titleBar":true,"outside":false,"screenX":130.0,"screenY":60.0})"},
      {"another window's strip at 200 logical", "quorvane-2", 1500, 130,
       R"({"target":"quorvane-2","x":200.0,"titleBar":true,"outside":false,"screenX":1500.0,"screenY":130.0})"},
      {"just left of the caption buttons at scale 1.5", "quorvane-2", 1200 + 661.5 * 1.5, 110,
       R"({"target":"quorvane-2","x":661.5,"titleBar":true,"outside":false,"screenX":2192.25,"screenY":110.0})"},
      {"on the caption buttons from 662", "quorvane-2", 1200 + 662 * 1.5, 110,
       R"({"target":"quorvane-2","x":662.0,"titleBar":false,"outside":false,"screenX":2193.0,"screenY":110.0})"},
      {"40 logical pixels down", "main", 130, 90,
       R"({"target":"main","x":30.0,"titleBar":false,"outside":false,"screenX":130.0,"screenY":90.0})"},
      {"the desktop or another program", "", 10, 10,
       R"({"target":null,"x":0.0,"titleBar":false,"outside":true,"screenX":10.0,"screenY":10.0})"},
      {"the preview is never a target", kTabPreviewLabel, 130, 60,
       R"({"target":null,"x":0.0,"titleBar":false,"outside":true,"screenX":130.0,"screenY":60.0})"},
      {"the top window, but the pointer outside its rectangle", "main", 1150, 60,
       R"({"target":null,"x":0.0,"titleBar":false,"outside":true,"screenX":1150.0,"screenY":60.0})"},
  };
  for (const auto& row : rows) EXPECT_EQ(answer(row.under, row.x, row.y), row.expected) << row.name;
}

TEST_F(Drop, FailuresCarryTheShellsText) {
  host.shell.set_pointer(std::unexpected(std::string("the pointer is on another screen")));
  EXPECT_EQ(host.invoke("main", "tab_drop_target").answer.error, "the pointer is on another screen");
  // The pointer must be readable again here, so that the native window is the one thing left to
  // fail.
  host.shell.set_pointer(platform::ScreenPosition{130, 60});
  host.shell.set_window_at(host.shell.native_of("main"));
  host.shell.fail_native_window("main", "no native window");
  EXPECT_EQ(host.invoke("main", "tab_drop_target").answer.error, "no native window");
}

}  // namespace
}  // namespace quorvane
