/*
 * Sends page calls through route_invocation with the application's real permission functions and a
 * fake shell, then compares the answer with the requests the shell received. A refused call must
 * fail and also leave no request, since an error alone would not show that the shell was left
 * untouched. The later tests cover events, unknown names and the menu choice. Each call goes
 * through route, which builds the invocation, runs pending work and hands back the answer.
 */
#include "platform/shell_operations.hpp"

#include <gtest/gtest.h>

#include "app/permissions.hpp"
#include "support/fake_shell.hpp"

namespace quorvane::platform {
namespace {

struct Routed {
  Answer answer;
  // Counted, so that a call answered twice or not at all shows up as well as a wrong answer.
  int answers = 0;
};

// Routes one page call through the permission table onto the fake shell.
Routed route(testing::FakeShell& shell, const std::string& label, const std::string& command, Json args = Json::object(),
             bool local = true) {
  Routed routed;
  Invocation inv;
  inv.command = command;
  inv.arguments = std::move(args);
  inv.window_label = label;
  inv.local_origin = local;
  // The responder writes into the local routed by reference, so the answer has to arrive before
  // route returns.
  inv.responder = Responder([&](Answer a) {
    ++routed.answers;
    routed.answer = std::move(a);
  });
  // Stands in for the application's commands and claims a single name. Returning false leaves the
  // rest to be reported as not found.
  auto app_commands = [](Invocation& i) {
    if (i.command != "list_windows") return false;
    i.responder.resolve(Json::array());
    return true;
  };
  // Static, so it is shared by all calls and lives on after any one test's shell.
  static platform::ShellResources resources;
  route_invocation(
      shell, resources, {"Quorvane", "0.1.0", "app.quorvane.desktop"},
      [](std::string_view key, std::string_view window, bool is_local) { return page_operation_allowed(key, window, is_local); },
      [](std::string_view url) { return open_url_allowed(url); }, app_commands, inv);
  // Runs what the call left pending, so that a late answer is in routed before it is returned.
  shell.pump();
  return routed;
}

TEST(ShellOperations, PagesReachExactlyTheGrantedOperations) {
  testing::FakeShell shell;
  // The first four labels are ones the permission table is asked to grant something; "stranger"
  // gets no shell operation from it.
  for (const char* label : {"main", "quorvane-2", "quorvane-3", "quorvane-tab-preview", "stranger"}) shell.add_window(label);
  // Grants are per operation: toggle_maximize passes where maximize is refused. For open_url the
  // address is judged too, so the same window may open the https address but not the file one.
  struct Case {
    const char* window;
    const char* command;
    Json args;
    bool ok;
    const char* request;  // what the shell was asked, if anything
  } cases[] = {
      {"main", "plugin:window|set_title", {{"value", "notes.md — Quorvane"}}, true, "set_title main notes.md — Quorvane"},
      {"quorvane-2", "plugin:window|minimize", {}, true, "minimize quorvane-2"},
      {"quorvane-tab-preview", "plugin:window|toggle_maximize", {}, true, "toggle_maximize quorvane-tab-preview"},
      {"quorvane-3", "plugin:window|close", {}, true, "close quorvane-3"},
      {"quorvane-2", "plugin:window|destroy", {}, true, "destroy quorvane-2"},
      {"main", "plugin:window|set_theme", {{"value", "dark"}}, true, "set_theme main dark"},
      {"main", "plugin:window|start_dragging", {}, true, "start_dragging main"},
      {"main", "plugin:window|maximize", {}, false, nullptr},
      {"main", "plugin:window|set_size", {{"width", 10}, {"height", 10}}, false, nullptr},
      {"quorvane-tab-preview", "plugin:window|show", {}, false, nullptr},
      {"main", "plugin:window|hide", {}, false, nullptr},
      {"main", "plugin:dialog|open", {}, false, nullptr},
      {"main", "plugin:opener|open_path", {{"path", "/etc"}}, false, nullptr},
      {"main", "plugin:opener|open_url", {{"url", "https://example.com"}}, true, "open_url https://example.com"},
      {"main", "plugin:opener|open_url", {{"url", "file:///etc/passwd"}}, false, nullptr},
      {"stranger", "plugin:window|set_title", {{"value", "x"}}, false, nullptr},
      {"stranger", "list_windows", {}, true, nullptr},  // application commands are not gated by the table
  };
  for (const auto& c : cases) {
    // Clears what earlier steps asked for, so the count below belongs to this case alone.
    shell.take_requests();
    Routed r = route(shell, c.window, c.command, c.args);
    EXPECT_EQ(r.answers, 1) << c.command;
    EXPECT_EQ(r.answer.ok, c.ok) << c.window << " " << c.command << ": " << r.answer.error;
    auto requests = shell.take_requests();
    if (c.request) {
      // An assertion and not an expectation, because the next line reads the first element.
      ASSERT_EQ(requests.size(), 1u) << c.command;
      EXPECT_EQ(requests[0], c.request);
    } else {
      EXPECT_TRUE(requests.empty()) << c.command << " reached the shell";
    }
  }
}

TEST(ShellOperations, EventsAndUnknownNames) {
  testing::FakeShell shell;
  shell.add_window("main");
  shell.add_window("quorvane-2");
  EXPECT_TRUE(route(shell, "main", "plugin:event|emit_to", {{"target", "quorvane-2"}, {"event", "x"}, {"payload", 1}}).answer.ok);
  EXPECT_TRUE(route(shell, "main", "plugin:event|emit", {{"event", "y"}, {"payload", nullptr}}).answer.ok);
  auto events = shell.take_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].target, "quorvane-2");
  // An event sent with emit names no target, while emit_to keeps the label it was given.
  EXPECT_EQ(events[1].target, std::nullopt);
  // A label without a window is an error for the sender, not a silent loss.
  EXPECT_FALSE(route(shell, "main", "plugin:event|emit_to", {{"target", "gone"}, {"event", "x"}}).answer.ok);
  EXPECT_EQ(route(shell, "main", "Open_Recent").answer.error, "Command Open_Recent not found");
  // The command exists, but the call comes from a page that is not local, so it gets the same
  // answer as an unknown name.
  EXPECT_EQ(route(shell, "main", "list_windows", {}, false).answer.error, "Command list_windows not found");
  EXPECT_EQ(route(shell, "main", "plugin:app|version").answer.value, "0.1.0");
}

TEST(ShellOperations, PopupMenuAnswersTheChosenEntry) {
  testing::FakeShell shell;
  shell.add_window("main");
  Json items = Json::array({{{"id", "save"}, {"text", "Save"}}, {{"separator", true}}, {{"id", "close"}, {"text", "Close"}}});
  // Used up by the first popup; the second has no choice waiting and answers null.
  shell.script_menu_choice("close");
  // The entries are given directly here, without a menu handle made beforehand.
  EXPECT_EQ(route(shell, "main", "plugin:menu|popup", {{"items", items}, {"x", 4}, {"y", 8}}).answer.value, "close");
  EXPECT_EQ(shell.take_requests().back(), "popup_menu main 3 items at 4,8");
  EXPECT_EQ(route(shell, "main", "plugin:menu|popup", {{"items", items}}).answer.value, nullptr);
}

}  // namespace
}  // namespace quorvane::platform
