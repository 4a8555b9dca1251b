/*
 * Covers the window's system menu from its item list to the command carried out. The item tests
 * and the coordinate tests call plain functions; the fixture tests invoke show_system_menu on a
 * fake shell whose menu choice is scripted in advance. A choice is the command's number as text,
 * and the action it leads to shows up in the request log once the shell is pumped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "window_chrome/screen_point.hpp"
#include "window_chrome/system_menu.hpp"
#include "windows/hub_host.hpp"

namespace quorvane {
namespace {

using hub_testing::HubHost;
using hub_testing::Strings;

// Maximising swaps Restore with Move, Size and Maximize. The abilities can only take items away:
// without the first and the last flag, Minimize and Close are disabled.
TEST(SystemMenuItems, EnabledByTheMaximisedState) {
  const platform::WindowAbilities all;
  auto enabled = [](const std::vector<SystemMenuItem>& items) {
    std::string out;
    for (const auto& item : items) out += item.label + (item.enabled ? "+ " : "- ");
    return out;
  };
  EXPECT_EQ(enabled(system_menu_items(true, all)), "Restore+ Move- Size- Minimize+ Maximize- Close+ ");
  EXPECT_EQ(enabled(system_menu_items(false, all)), "Restore- Move+ Size+ Minimize+ Maximize+ Close+ ");
  EXPECT_EQ(enabled(system_menu_items(false, {false, true, true, false})), "Restore- Move+ Size+ Minimize- Maximize+ Close- ");
  EXPECT_EQ(system_menu_items(false, all)[0].command, kScRestore);
  EXPECT_EQ(system_menu_items(false, all)[4].command, kScMaximize);
}

// The fraction is dropped toward zero, so -12.9 gives -12 and not -13. Values beyond 32 bits stop
// at the nearest limit, as converting them directly would be undefined behaviour in C++.
TEST(ScreenCoordinate, TruncatesClampsAndZeroesWhatIsNotANumber) {
  constexpr auto max = std::numeric_limits<std::int32_t>::max();
  constexpr auto min = std::numeric_limits<std::int32_t>::min();
  const std::pair<double, std::int32_t> rows[] = {
      {12.9, 12}, {-12.9, -12}, {1e12, max}, {-1e12, min}, {std::nan(""), 0},
      {std::numeric_limits<double>::infinity(), max}, {2147483647.5, max}, {-2147483648.0, min},
  };
  for (auto [value, expected] : rows) EXPECT_EQ(to_screen_coordinate(value), expected) << value;
}

struct Menu : ::testing::Test {
  HubHost host;
  Menu() {
    host.shell.set_geometry("main", {100, 50, 1000, 700});
    // Relative to main's corner at 100,50 and without the fractions, this is the 30,10 at which
    // the menus below open.
    host.shell.set_pointer(platform::ScreenPosition{130.7, 60.2});
    host.shell.take_requests();
  }
};

TEST_F(Menu, OpensAtThePointerAndCarriesOutTheChoice) {
  host.shell.script_menu_choice(std::to_string(kScMaximize));
  auto shown = host.invoke("main", "show_system_menu");
  ASSERT_TRUE(shown.answer.ok) << shown.answer.error;
  EXPECT_EQ(shown.answer.value, nullptr);
  host.shell.pump();
  // The menu holds 7 items, one more than the six entries that system_menu_items returns.
  EXPECT_EQ(host.shell.take_requests(), (Strings{"popup_menu main 7 items at 30,10", "maximize main"}));
  EXPECT_TRUE(host.shell.window("main")->maximized);
}

TEST_F(Menu, ADismissedMenuPostsNothingAndClosesTheRealCloseWay) {
  // No choice still answers ok, and the log holds nothing after the popup.
  host.shell.script_menu_choice(std::nullopt);
  EXPECT_TRUE(host.invoke("main", "show_system_menu").answer.ok);
  host.shell.pump();
  EXPECT_EQ(host.shell.take_requests(), (Strings{"popup_menu main 7 items at 30,10"}));
  host.shell.script_menu_choice(std::to_string(kScMove));
  ASSERT_TRUE(host.invoke("main", "show_system_menu").answer.ok);
  host.shell.pump();
  EXPECT_EQ(host.shell.take_requests().back(), "keyboard_move main");
  host.shell.script_menu_choice(std::to_string(kScClose));
  ASSERT_TRUE(host.invoke("main", "show_system_menu").answer.ok);
  host.shell.pump();
  EXPECT_EQ(host.shell.take_requests().back(), "close main");
}

TEST_F(Menu, FailuresCarryTheirTexts) {
  host.shell.set_pointer(std::unexpected(std::string("no pointer")));
  EXPECT_EQ(host.invoke("main", "show_system_menu").answer.error, "no pointer");
  // The pointer still fails here, yet the native window's text is reported: the window is looked
  // up before the pointer is read.
  host.shell.fail_native_window("main", "no native window");
  EXPECT_EQ(host.invoke("main", "show_system_menu").answer.error, "no native window");

  // The job dropped before it answers: the wait learns the channel closed.
  std::future<MenuAnswer> received;
  {
    // Destroying a promise without a value makes its future throw a broken-promise error; the wait
    // has to turn that into its own error text.
    std::promise<MenuAnswer> dropped;
    received = dropped.get_future();
  }
  EXPECT_EQ(show_system_menu_blocking(std::move(received)).error(), kClosedChannel);
}

}  // namespace
}  // namespace quorvane
