/*
 * Follows a page's menu from its JSON description to the shell and back to the chosen id. Images
 * and menus are made by separate calls that answer a numeric handle, and later calls pass that
 * handle to use or close the resource. Handles belong to the window that made them, so the tests
 * also try them from a second window and after the owner is destroyed. Label conversion to GTK
 * mnemonics is checked on its own.
 */
#include <gtest/gtest.h>

#include "platform/shell_resources.hpp"
#include "support/fake_shell.hpp"

namespace quorvane::platform {
namespace {

using testing::FakeShell;

// A single "&" becomes "_", a doubled one a plain "&", and a literal "_" is doubled because GTK
// would read it as a mnemonic. "&&&x" is read from the left: the first two give "&", then "&x"
// gives "_x". A lone "&" at the end is dropped.
TEST(NativeMenuLabel, AccessKeysBecomeMnemonics) {
  struct Case {
    const char* label;
    const char* gtk;
  } cases[] = {
      {"&File", "_File"},
      {"Save &As…", "Save _As…"},
      {"a&&b.md", "a&b.md"},       // a page's doubled "&" is a plain one
      {"snake_case.md", "snake__case.md"},
      {"&&&x", "&_x"},
      {"R&&D && &Tools_", "R&D & _Tools__"},
      {"trailing&", "trailing"},
      {"", ""},
      {"Café ✓", "Café ✓"},
  };
  for (const auto& c : cases) EXPECT_EQ(mnemonic_label(c.label), c.gtk) << c.label;
}

Json pixels(std::size_t count, int value) { return Json(std::vector<int>(count, value)); }

// Two windows exist so that one can try the other's handles; calls come from main unless a label
// is given.
struct MenuPage {
  FakeShell shell{FakeShell::open_setup()};
  MenuPage() {
    shell.add_window("main");
    shell.add_window("quorvane-2");
  }
  FakeShell::Result call(const std::string& command, Json args, const std::string& label = "main") {
    return shell.invoke(label, command, std::move(args));
  }
  Json image(int value) {
    // Four bytes per pixel, so 16 x 16 needs 1024 values, all equal. The answer is the handle of
    // the new image.
    auto r = call("plugin:image|new", {{"rgba", pixels(16 * 16 * 4, value)}, {"width", 16}, {"height", 16}});
    EXPECT_TRUE(r.answer.ok) << r.answer.error;
    return r.answer.value;
  }
};

TEST(NativeMenu, IconsAndSubmenusReachTheShellAndTheChoiceComesBack) {
  MenuPage page;
  // Different fill values show later which image reached which entry.
  Json save = page.image(200), window = page.image(7);
  Json items = Json::array({
      {{"id", "0"}, {"text", "Save"}, {"icon", save}},
      {{"separator", true}},
      {{"text", "Merge All Tabs To"}, {"items", Json::array({{{"id", "1"}, {"text", "#2"}, {"icon", window}}})}},
      {{"id", "2"}, {"text", "No recent files"}, {"enabled", false}},
  });
  auto menu = page.call("plugin:menu|new", {{"items", items}});
  ASSERT_TRUE(menu.answer.ok) << menu.answer.error;

  // The scripted choice serves one popup; the next one, with nothing scripted, answers null as if
  // dismissed.
  page.shell.script_menu_choice("1");
  auto chosen = page.call("plugin:menu|popup", {{"rid", menu.answer.value}, {"x", 12.5}, {"y", 300}});
  EXPECT_EQ(chosen.answer.value, "1");
  // The count covers the top level: the separator is included, the entry inside the submenu is
  // not.
  EXPECT_EQ(page.shell.take_requests().back(), "popup_menu main 4 items at 12.5,300");
  auto shown = page.shell.last_menu();
  ASSERT_EQ(shown.size(), 4u);
  ASSERT_TRUE(shown[0].icon);
  EXPECT_EQ(shown[0].icon->width, 16u);
  EXPECT_EQ(shown[0].icon->rgba, std::vector<std::uint8_t>(1024, 200));
  // The separator arrives as an entry with neither label nor items.
  EXPECT_TRUE(shown[1].label.empty() && shown[1].items.empty());
  ASSERT_EQ(shown[2].items.size(), 1u);
  EXPECT_EQ(shown[2].items[0].icon->rgba[0], 7);
  EXPECT_FALSE(shown[3].enabled);
  EXPECT_FALSE(shown[3].icon);

  // Dismissed: nothing chosen.
  EXPECT_EQ(page.call("plugin:menu|popup", {{"rid", menu.answer.value}}).answer.value, nullptr);

  // Released, the menu and its images are gone; a second release is an error.
  for (const Json& rid : {menu.answer.value, save, window})
    EXPECT_TRUE(page.call("plugin:resources|close", {{"rid", rid}}).answer.ok);
  EXPECT_EQ(page.shell.resources().count("main"), 0u);
  EXPECT_FALSE(page.call("plugin:resources|close", {{"rid", save}}).answer.ok);
  EXPECT_FALSE(page.call("plugin:menu|popup", {{"rid", menu.answer.value}}).answer.ok);
}

TEST(NativeMenu, APageReachesOnlyItsOwnResourcesAndAClosedWindowDropsThem) {
  MenuPage page;
  Json icon = page.image(1);
  auto menu = page.call("plugin:menu|new", {{"items", Json::array({{{"id", "0"}, {"text", "A"}}})}});
  ASSERT_TRUE(menu.answer.ok);

  EXPECT_FALSE(page.call("plugin:menu|popup", {{"rid", menu.answer.value}}, "quorvane-2").answer.ok);
  EXPECT_FALSE(page.call("plugin:resources|close", {{"rid", icon}}, "quorvane-2").answer.ok);
  auto foreign = page.call("plugin:menu|new", {{"items", Json::array({{{"id", "0"}, {"text", "A"}, {"icon", icon}}})}},
                           "quorvane-2");
  EXPECT_EQ(foreign.answer.error, "The menu icon " + icon.dump() + " is not an image of this page.");
  // The refused menu must leave no resource behind for the window that asked.
  EXPECT_EQ(page.shell.resources().count("quorvane-2"), 0u);

  // The icon and the menu are still there, so the attempts from the other window closed nothing.
  EXPECT_EQ(page.shell.resources().count("main"), 2u);
  ASSERT_TRUE(page.shell.destroy("main"));
  EXPECT_EQ(page.shell.resources().count("main"), 0u);
}

TEST(NativeMenu, MalformedImagesAndHandlesAreRefused) {
  MenuPage page;
  // Most cases break one rule and keep the rest right. The 257-wide image brings its full 257 * 4
  // values, so the size alone is at fault, and 1023 values is one short of 16 * 16 * 4.
  struct Case {
    const char* what;
    Json args;
  } cases[] = {
      {"no size", {{"rgba", pixels(4, 0)}}},
      {"zero width", {{"rgba", Json::array()}, {"width", 0}, {"height", 16}}},
      {"too large", {{"rgba", pixels(257 * 4, 0)}, {"width", 257}, {"height", 1}}},
      {"negative", {{"rgba", pixels(4, 0)}, {"width", -1}, {"height", 1}}},
      {"short pixels", {{"rgba", pixels(1023, 0)}, {"width", 16}, {"height", 16}}},
      {"a byte past 255", {{"rgba", Json::array({0, 0, 0, 256})}, {"width", 1}, {"height", 1}}},
      {"a fraction", {{"rgba", Json::array({0, 0, 0.5, 1})}, {"width", 1}, {"height", 1}}},
      {"text pixels", {{"rgba", "AAAA"}, {"width", 1}, {"height", 1}}},
  };
  for (const auto& c : cases) {
    auto r = page.call("plugin:image|new", c.args);
    EXPECT_FALSE(r.answer.ok) << c.what;
    EXPECT_FALSE(r.answer.error.empty()) << c.what;
  }
  EXPECT_EQ(page.shell.resources().count("main"), 0u);
  // The last value is 2^32, which would become 0 if it were cut to 32 bits.
  for (Json rid : {Json(0), Json(-3), Json("1"), Json(nullptr), Json(4294967296ULL)}) {
    EXPECT_FALSE(page.call("plugin:menu|popup", {{"rid", rid}}).answer.ok) << rid;
    EXPECT_FALSE(page.call("plugin:resources|close", {{"rid", rid}}).answer.ok) << rid;
  }
  // Bad handles have to be caught before the shell is asked to show anything.
  EXPECT_TRUE(page.shell.take_requests().empty());
}

}  // namespace
}  // namespace quorvane::platform
