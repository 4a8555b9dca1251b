/*
 * Checks that the setup built from the application context makes a shell serve a page with its
 * policy and refuse calls the page may not make. One setup feeds both a ShellCore, asked directly
 * for scripts and pages, and a FakeShell, which runs invocations as a page would. The expected
 * policy is computed from the same context, so the test follows the configuration.
 */
#include "app/shell_setup.hpp"

#include <gtest/gtest.h>

#include "app/app_config.hpp"
#include "support/fake_shell.hpp"

namespace quorvane {
namespace {

TEST(ShellSetup, TheShellServesThePagesWithTheirPolicyAndGatesTheirCalls) {
  static const AppContext context = build_app_context(embedded_asset_table(), product_version());
  platform::ShellSetup setup = shell_setup_for(context);
  EXPECT_EQ(setup.identity.identifier, "app.quorvane.desktop");
  EXPECT_EQ(setup.page_scripts, context.page_scripts);
  platform::ShellCore core(setup);
  auto scripts = core.scripts_for("quorvane-2");
  // One script comes in front of the page scripts; it carries the window's label.
  ASSERT_EQ(scripts.size(), 1 + context.page_scripts.size());
  EXPECT_NE(scripts.front().find("quorvane-2"), std::string::npos);

  auto page = core.serve("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->mime_type, "text/html");
  ASSERT_EQ(page->headers.size(), 2u);
  EXPECT_EQ(page->headers[0], (std::pair<std::string, std::string>{"Access-Control-Allow-Origin", "*"}));
  EXPECT_EQ(page->headers[1].first, "Content-Security-Policy");
  EXPECT_EQ(page->headers[1].second,
            complete_policy(context.config.security.csp, context.assets.script_hashes("/index.html")));

  testing::FakeShell shell(setup);
  shell.add_window("main");
  EXPECT_TRUE(shell.invoke("main", "plugin:window|set_title", {{"value", "x"}}).answer.ok);
  // Refusal works at two levels: maximize is turned down as a command, open_url because of its url
  // argument.
  EXPECT_EQ(shell.invoke("main", "plugin:window|maximize").answer.error,
            "plugin:window|maximize is not allowed for this page");
  EXPECT_EQ(shell.invoke("main", "plugin:opener|open_url", {{"url", "file:///etc/passwd"}}).answer.error,
            "Not allowed to open url file:///etc/passwd");
}

}  // namespace
}  // namespace quorvane
