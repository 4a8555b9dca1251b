/*
 * Drives the two halves of window placement through a fake shell: capture_window_layout folds a
 * window's live geometry into a session that is about to be kept, and apply_window_layout turns a
 * stored layout into shell requests. Both tests run tables of cases and build a new FakeShell for
 * each row, so windows and recorded requests cannot leak into the next one. Capture is judged by
 * the session it returns, apply by the exact order of the requests the shell recorded.
 */
#include "windows/window_layout.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "support/fake_shell.hpp"
#include "windows/hub_host.hpp"

namespace quorvane {
namespace {

using namespace hub_testing;

TEST(CaptureWindowLayout, DecidesThePlacementByWindowState) {
  const Layout before{1, 2, 900, 700, false};
  // Differs from the layout above in every number, so a result shows whether its placement came
  // from the previous session or from the page.
  const Layout sent{7, 7, 500, 400, false};
  struct Case {
    const char* name;
    std::optional<platform::WindowGeometry> geometry;  // nothing: the window cannot be measured
    std::optional<Layout> previous;
    std::optional<Layout> expected;
  };
  const platform::WindowGeometry normal{.x = -20, .y = 30, .width = 1200, .height = 800};
  const platform::WindowGeometry maximized{.x = 0, .y = 0, .width = 1920, .height = 1050, .maximized = true};
  const platform::WindowGeometry minimized{.x = -32000, .y = -32000, .width = 160, .height = 28, .minimized = true};
  const Case cases[] = {
      {"normal: live geometry wins", normal, before, Layout{-20, 30, 1200, 800, false}},
      {"maximised keeps the previous placement", maximized, before, Layout{1, 2, 900, 700, true}},
      {"maximised without a previous layout", maximized, std::nullopt, Layout{0, 0, 1920, 1050, true}},
      {"minimised keeps the previous exactly", minimized, Layout{1, 2, 900, 700, true}, Layout{1, 2, 900, 700, true}},
      {"minimised without a previous layout", minimized, std::nullopt, std::nullopt},
      {"unmeasurable keeps what the page sent", std::nullopt, before, sent},
  };
  for (const auto& c : cases) {
    testing::FakeShell shell;
    // Without geometry the window is never added, which leaves the shell nothing to measure.
    if (c.geometry) shell.add_window("w", *c.geometry);
    // The previous session has another document and active id, so the checks below also prove that
    // only its layout can be carried over.
    std::optional<Session> previous = session_of({doc("old")}, "old", c.previous);
    Session captured = capture_window_layout(shell, "w", previous, session_of({doc("a"), doc("b")}, "b", sent));
    EXPECT_EQ(captured.layout, c.expected) << c.name;
    EXPECT_EQ(captured.documents, (std::vector<Document>{doc("a"), doc("b")})) << c.name;
    EXPECT_EQ(captured.active_id, "b") << c.name;
  }

  // No previous session at all behaves like one without a layout.
  testing::FakeShell shell;
  shell.add_window("w", maximized);
  EXPECT_EQ(capture_window_layout(shell, "w", std::nullopt, session_of({}, "")).layout,
            (Layout{0, 0, 1920, 1050, true}));
}

TEST(ApplyWindowLayout, SizeThenReachablePositionThenMaximised) {
  // Position plus width comes to 6442450942 here, beyond both 32-bit ranges, so the right edge has
  // to be worked out in a wider type.
  const std::int32_t max_x = std::numeric_limits<std::int32_t>::max();
  const std::uint32_t max_width = std::numeric_limits<std::uint32_t>::max();
  struct Case {
    const char* name;
    std::optional<Layout> layout;
    Strings requests;
  };
  const Case cases[] = {
      {"normal", Layout{10, 20, 800, 600, false}, {"set_size w 800x600", "set_position w 10,20"}},
      {"maximised", Layout{10, 20, 800, 600, true},
       {"set_size w 800x600", "set_position w 10,20", "maximize w"}},
      {"too narrow", Layout{10, 20, 299, 800, true}, {}},
      {"too low", Layout{10, 20, 800, 199, true}, {}},
      {"smallest accepted", Layout{10, 20, 300, 200, false}, {"set_size w 300x200", "set_position w 10,20"}},
      {"top strip above every monitor", Layout{10, -40, 800, 600, true}, {"set_size w 800x600", "maximize w"}},
      {"top strip just reaching the first monitor", Layout{10, -39, 800, 600, false},
       {"set_size w 800x600", "set_position w 10,-39"}},
      {"left of every monitor", Layout{-800, 20, 800, 600, false}, {"set_size w 800x600"}},
      {"on the second monitor", Layout{2000, 100, 800, 600, false}, {"set_size w 800x600", "set_position w 2000,100"}},
      {"between the monitors", Layout{4000, 100, 800, 600, false}, {"set_size w 800x600"}},
      {"far right edge without overflow", Layout{max_x, 0, max_width, 600, false}, {"set_size w 4.29497e+09x600"}},
      {"no layout", std::nullopt, {}},
  };
  for (const auto& c : cases) {
    testing::FakeShell shell;
    shell.add_window("w");
    // Side by side, the monitors cover x from 0 up to 3840 and y from 0 up to 1080. A window 800
    // wide at x -800 ends at 0 and touches neither. The rows at y -40 and -39 fit a top strip 40
    // high: -40 + 40 = 0 misses the first monitor, -39 + 40 = 1 reaches it.
    shell.set_monitors({{0, 0, 1920, 1080, 1.0}, {1920, 0, 1920, 1080, 1.0}});
    apply_window_layout(shell, "w", SessionEpoch{session_of({}, "", c.layout), 0});
    EXPECT_EQ(shell.take_requests(), c.requests) << c.name;
  }

  testing::FakeShell shell;
  shell.add_window("w");
  // No session at all is a separate path from a session without a layout, and it must send nothing
  // either.
  apply_window_layout(shell, "w", SessionEpoch{std::nullopt, 3});
  EXPECT_TRUE(shell.take_requests().empty());

  // Failed requests are dropped and the later steps still run.
  shell.fail_requests_to("w", "gone");
  apply_window_layout(shell, "w", SessionEpoch{session_of({}, "", Layout{10, 20, 800, 600, true}), 0});
  EXPECT_EQ(shell.take_requests(), (Strings{"set_size w 800x600", "set_position w 10,20", "maximize w"}));
}

}  // namespace
}  // namespace quorvane
