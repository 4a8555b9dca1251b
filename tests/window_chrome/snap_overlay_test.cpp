/*
 * Drives the snap overlay table with scripted native windows, so that placing, hooking and pointer
 * handling can be checked without a real desktop. Installing creates an overlay window over the
 * parent's maximise button and hooks the parent. Messages to the overlay become named events
 * through the two callbacks, while messages to the parent move or remove the overlay. The fixture
 * gathers the events in one list, and the native side logs its requests in order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kesti-plugin-frame/src/snap.hpp"
#include "support/scripted_overlay_windows.hpp"

namespace kesti_frame {
namespace {

using quorvane::platform::ClientRect;
using quorvane::platform::NativeWindow;
using quorvane::platform::pack_point;
using quorvane::testing::next_native_window;
using quorvane::testing::ScriptedOverlayWindows;
namespace message = quorvane::platform::window_message;
using Strings = std::vector<std::string>;

// Sizes are scaled by dpi / 96 and rounded: at 120 dpi the width 46 gives 57.5, so 58, and the
// height 39 gives 48.75, so 49. The left edge is the client width less index + 1 rounded widths:
// 1280 - 2 * 58 = 1164.
TEST(OverlayPlacement, ScalesTheButtonWithTheDpiAndCountsFromTheRightEdge) {
  struct Row {
    std::uint32_t dpi;
    std::uint32_t index;
    OverlayPlacement expected;
  };
  const ClientRect client{0, 0, 1280, 800};
  const Row rows[] = {
      {96, 1, {1188, 0, 46, 39}},
      {96, 0, {1234, 0, 46, 39}},
      {120, 1, {1164, 0, 58, 49}},
      {144, 1, {1142, 0, 69, 59}},
      {192, 1, {1096, 0, 92, 78}},
      {0, 1, {1278, 0, 1, 1}},  // no DPI answer: still at least one pixel
  };
  for (const auto& row : rows)
    EXPECT_EQ(overlay_placement(client, row.dpi, 39, 46, row.index), row.expected) << row.dpi << " dpi";
  // Wider than the client area: the place goes negative, in 32-bit arithmetic.
  EXPECT_EQ(overlay_placement({0, 0, 40, 40}, 96, 39, 46, 1).x, -52);
}

struct Overlay : ::testing::Test {
  // Declared before the table, which is built on it and so must be destroyed first.
  ScriptedOverlayWindows native;
  SnapOverlays table{native};
  NativeWindow parent = next_native_window();
  Strings events;

  // Uses the same size and index throughout: a 46 by 39 button, second from the right. Both
  // callbacks append to one list, which keeps the order between moves and the other events
  // visible.
  void install() {
    table.install(
        parent, 39, 46, 1, [this](std::string_view name) { events.emplace_back(name); },
        [this](std::int32_t x, std::int32_t y) {
          events.push_back("mousemove " + std::to_string(x) + "," + std::to_string(y));
        });
  }
  // Needs an installed overlay, as the lookup is dereferenced unchecked.
  NativeWindow overlay() const { return *native.overlay_of(parent); }
  void send(std::uint32_t msg, std::int32_t x = 0, std::int32_t y = 0) { native.send(overlay(), msg, pack_point(x, y)); }
  Strings take() { return std::exchange(events, {}); }
};

TEST_F(Overlay, InstallCreatesPlacesAndHooksTheParent) {
  install();
  auto o = overlay();
  // The parent is hooked before the overlay is placed. With the default client width of 1280, the
  // place is 1280 - 2 * 46 = 1188.
  EXPECT_EQ(native.take_requests(),
            (Strings{"create " + std::to_string(o) + " on " + std::to_string(parent), "hook " + std::to_string(parent),
                     "place " + std::to_string(o) + " 46x39 at 1188,0"}));
  // Answering as the maximise button is what lets Windows offer its snap layouts over a button
  // drawn by the page.
  EXPECT_EQ(native.send(o, message::kNcHitTest), quorvane::platform::kHitMaxButton);
  EXPECT_EQ(table.size(), 1u);
}

// A click needs a press that is still remembered at the release. A leave forgets the press but
// keeps the last point, so coming back to the same point gives an enter without a move. A release
// without a press still gives the up event, but no click.
TEST_F(Overlay, PointerSequencesGiveTheEventsOfTheStateMachine) {
  struct Step {
    std::uint32_t msg;
    std::int32_t x = 0, y = 0;
  };
  struct Row {
    const char* name;
    std::vector<Step> steps;
    Strings expected;
  };
  const auto move = message::kNcMouseMove, down = message::kNcLeftButtonDown, up = message::kNcLeftButtonUp,
             leave = message::kNcMouseLeave;
  const Row rows[] = {
      {"press and release over it",
       {{move, 1200, 10}, {down}, {up}},
       {"mousemove 1200,10", kSnapMouseEnter, kSnapMouseDown, kSnapMouseUp, kSnapClick}},
      {"press, drag off, release elsewhere",
       {{move, 1200, 10}, {down}, {leave}},
       {"mousemove 1200,10", kSnapMouseEnter, kSnapMouseDown, kSnapMouseLeave}},
      {"release after a press that began elsewhere", {{move, 1200, 10}, {up}}, {"mousemove 1200,10", kSnapMouseEnter, kSnapMouseUp}},
      {"the same point twice is one move", {{move, 1200, 10}, {move, 1200, 10}, {move, 1201, 10}},
       {"mousemove 1200,10", kSnapMouseEnter, "mousemove 1201,10"}},
      {"a press kept while away still clicks", {{down}, {move, 1200, 12}, {up}},
       {kSnapMouseDown, "mousemove 1200,12", kSnapMouseEnter, kSnapMouseUp, kSnapClick}},
      {"enter again after a leave", {{move, 1200, 10}, {leave}, {move, 1200, 10}},
       {"mousemove 1200,10", kSnapMouseEnter, kSnapMouseLeave, kSnapMouseEnter}},
      {"left and above the primary screen", {{move, -30, -2}}, {"mousemove -30,-2", kSnapMouseEnter}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    install();  // a fresh entry each time: out, no press, last point 0,0
    take();
    for (const auto& step : row.steps) send(step.msg, step.x, step.y);
    EXPECT_EQ(take(), row.expected);
  }
}

TEST_F(Overlay, MovesAreReportedInTheParentsClientCoordinates) {
  native.set_origin(parent, {100, 50});
  install();
  take();
  // The message carries screen coordinates: 1300 - 100 = 1200 and 60 - 50 = 10.
  send(message::kNcMouseMove, 1300, 60);
  EXPECT_EQ(take(), (Strings{"mousemove 1200,10", kSnapMouseEnter}));
}

TEST_F(Overlay, InstallingTwiceLeavesOneEntryOverlayAndHook) {
  install();
  auto first = overlay();
  native.take_requests();
  install();
  auto second = overlay();
  EXPECT_NE(first, second);
  // The new overlay is created before the old one is unhooked and destroyed. That order is what
  // allows a failed creation to leave the old overlay in use.
  EXPECT_EQ(native.take_requests(),
            (Strings{"create " + std::to_string(second) + " on " + std::to_string(parent), "unhook " + std::to_string(parent),
                     "destroy " + std::to_string(first), "hook " + std::to_string(parent),
                     "place " + std::to_string(second) + " 46x39 at 1188,0"}));
  EXPECT_EQ(native.overlays().size(), 1u);
  EXPECT_EQ(table.size(), 1u);
  EXPECT_TRUE(native.hooked(parent));
}

TEST_F(Overlay, AFailedCreationKeepsTheOverlayThatWasThere) {
  install();
  auto first = overlay();
  // The failure comes at the first step of the second installation, before anything of the first
  // is taken down.
  native.fail_next_create();
  install();
  EXPECT_EQ(overlay(), first);
  EXPECT_EQ(table.entry(parent)->overlay, first);
}

TEST_F(Overlay, TheParentsCloseRemovesItAndSizeOrDpiChangesPlaceItAgain) {
  install();
  auto o = overlay();
  native.take_requests();
  native.set_client_rect(parent, ClientRect{0, 0, 1000, 700});
  native.send_parent(parent, message::kSize);
  native.set_dpi(parent, 192);
  native.send_parent(parent, message::kDpiChanged);
  native.set_client_rect(parent, std::nullopt);  // a failed client query skips the placing
  native.send_parent(parent, message::kSize);
  // Three size or DPI messages give two placings: 1000 - 2 * 46 = 908 at 96 dpi and 1000 - 2 * 92
  // = 816 at 192 dpi. The failed query adds none.
  EXPECT_EQ(native.take_requests(), (Strings{"place " + std::to_string(o) + " 46x39 at 908,0",
                                             "place " + std::to_string(o) + " 92x78 at 816,0"}));

  native.send_parent(parent, message::kClose);
  EXPECT_EQ(table.size(), 0u);
  EXPECT_TRUE(native.overlays().empty());
  EXPECT_FALSE(native.hooked(parent));
  // Messages of the destroyed overlay find no parent and send nothing.
  take();
  // Called directly, since the native window that would deliver the message is gone.
  EXPECT_EQ(table.overlay_procedure(o, message::kNcLeftButtonDown, 0, 0), 0);
  EXPECT_TRUE(take().empty());
}

}  // namespace
}  // namespace kesti_frame
