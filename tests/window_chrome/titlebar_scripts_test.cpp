/*
 * Checks the two scripts that draw the title bar, first as text and then in a page. The builder
 * fills placeholders in two templates by replacing their literal text and joins the results with
 * one line feed. The text tests look for the filled values and for leftovers; the last test writes
 * the built scripts to a file and has Node run them against a DOM.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kesti-plugin-frame/src/titlebar_scripts.hpp"

namespace kesti_frame {
namespace {

using Strings = std::vector<std::string>;

// Counts matches that do not overlap. The part must not be empty, because the search would then
// never advance.
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Filling relies on each placeholder being unique: a second match would be left over or changed by
// mistake. Equal counts of LF and CR LF mean that the title-bar script has no bare line feed,
// while the controls script has no carriage return.
TEST(TitlebarScriptTemplates, EachPlaceholderOccursExactlyOnceAndTheLineEndingsDiffer) {
  const auto& bar = titlebar_script_template();
  const auto& controls = controls_script_template();
  EXPECT_EQ(count(bar, "\"32px\""), 1u);
  for (const char* placeholder : {"\"32px\"", "\"46px\"", "\"__CLOSE_HOVER_BG__\"", "\"__BUTTON_HOVER_BG_LIGHT__\"",
                                  "\"__BUTTON_HOVER_BG_DARK__\"", R"(["minimize", "maximize", "close"])"})
    EXPECT_EQ(count(controls, placeholder), 1u) << placeholder;
  EXPECT_EQ(count(bar, "\n"), count(bar, "\r\n"));
  EXPECT_EQ(count(controls, "\r"), 0u);
}

TEST(BuildTitlebarScripts, FillsThePlaceholdersAndJoinsTheScriptsWithALineFeed) {
  struct Row {
    const char* name;
    std::uint32_t height;
    std::optional<Strings> list;
    Strings present;
    Strings absent;
  };
  // An unset list keeps the three default buttons, whereas an empty list is a real choice and
  // leaves an empty array in the script.
  const Row rows[] = {
      {"application values", 39, std::nullopt,
       {"\"39px\"", "\"46px\"", "\"rgba(196,43,28,1)\"", "\"rgba(0,0,0,0.1)\"", "\"rgba(255,255,255,0.1)\"",
        R"(["minimize", "maximize", "close"])"},
       {"\"32px\"", "__CLOSE_HOVER_BG__", "__BUTTON_HOVER_BG_LIGHT__", "__BUTTON_HOVER_BG_DARK__"}},
      {"two buttons", 39, Strings{"minimize", "close"}, {R"(["minimize", "close"])"}, {R"("maximize", "close"])"}},
      {"no buttons", 39, Strings{}, {"[].forEach"}, {R"(["minimize")"}},
      {"a quoted name is escaped", 39, Strings{"say \"hi\""}, {R"(["say \"hi\""])"}, {}},
      {"height zero", 0, std::nullopt, {"\"0px\""}, {"\"32px\""}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto built = build_titlebar_scripts(row.height, row.list);
    for (const auto& part : row.present) EXPECT_NE(built.find(part), std::string::npos) << part;
    for (const auto& part : row.absent) EXPECT_EQ(built.find(part), std::string::npos) << part;
  }
  // The title-bar script (CR LF lines), one line feed, then the controls script.
  auto built = build_titlebar_scripts(39);
  // The match is the end of the first script, the joining line feed and the start of the second.
  // Its first 6 characters are the closing five and that line feed, so bar_end + 6 is where the
  // controls script begins.
  auto bar_end = built.find("})();\n(function ()");
  ASSERT_NE(bar_end, std::string::npos);
  EXPECT_EQ(built.substr(bar_end - 2, 2), "\r\n");
  EXPECT_EQ(count(built.substr(bar_end + 6), "\r"), 0u);
  EXPECT_EQ(count(built.substr(0, bar_end), "\"39px\""), 1u);
}

}  // namespace
}  // namespace kesti_frame

namespace kesti_frame {
namespace {

// The built scripts in a real DOM (jsdom, from the front end's packages).
TEST(TitlebarScriptsInAPage, StandDownOnOurMarkupAndBuildOneBarOnAPlainPage) {
  // The process number keeps test processes that run at the same time from sharing a file.
  auto file = std::filesystem::temp_directory_path() / ("titlebar-scripts-" + std::to_string(::getpid()) + ".js");
  {
    // The inner scope closes the file, and so writes it out, before Node reads it. Binary mode
    // keeps the mixed line endings as built.
    std::ofstream out(file, std::ios::binary);
    out << build_titlebar_scripts(39, Strings{"minimize", "maximize", "close"});
  }
  // Error output is joined to the normal output, so a failing script's message appears in the
  // test's report.
  std::string command = std::string("node ") + QUORVANE_SOURCE_DIR + "/tests/window_chrome/titlebar_scripts_dom.mjs " +
                        file.string() + " 2>&1";
  std::string out;
  int status = -1;
  {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, n);
    // Releasing the pipe hands it to this one pclose, which gives the exit status; the smart
    // pointer would otherwise close it a second time.
    status = pclose(pipe.release());
  }
  // Removed before the checks, so the file does not stay behind when they fail.
  std::filesystem::remove(file);
  // Both are required: the exit status alone would not show that the script reached its final
  // line.
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("title-bar scripts: ok"), std::string::npos) << out;
}

}  // namespace
}  // namespace kesti_frame
