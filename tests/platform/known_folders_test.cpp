/*
 * Checks where the Documents folder is found: first the parsing of user-dirs.dirs text, then the
 * full lookup through HOME and XDG_CONFIG_HOME. The second test changes the environment of the
 * whole process, step by step, so the order of its lines matters.
 */
#include "platform/known_folders.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "support/temp_folder.hpp"

namespace quorvane::platform {
namespace {

TEST(DocumentsEntry, ReadsTheUserDirsFile) {
  const std::filesystem::path home = "/home/ann";
  struct Case {
    const char* text;
    std::optional<std::filesystem::path> folder;
  };
  // The value must be quoted and absolute once $HOME is replaced. A backslash escapes a quote, the
  // last matching entry wins, and a CR at the line end is tolerated.
  const Case cases[] = {
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", home / "Papers"},
      {"XDG_DOCUMENTS_DIR=\"/srv/docs/my \\\"own\\\"\"\n", "/srv/docs/my \"own\""},
      {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", home},
      {"XDG_DOCUMENTS_DIR=\"relative/path\"\n", std::nullopt},
      {"XDG_DOCUMENTS_DIR=$HOME/Unquoted\n", std::nullopt},
      {"XDG_DOCUMENTS_DIRS=\"$HOME/Other\"\n", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\r\n", home / "B"},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(documents_entry(c.text, home), c.folder) << c.text;
}

TEST(DocumentsFolder, FromTheConfigurationThenTheHomeFolderElseUnknown) {
  testing::TempFolder folder;
  const auto home = folder.path() / "home";
  const auto config = folder.path() / "config";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(config);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);

  // Not there yet: the caller makes it.
  EXPECT_EQ(documents_folder(), home / "Documents");

  testing::write_bytes(config / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
  EXPECT_EQ(documents_folder(), home / "Docs");

  // A relative HOME and an empty configuration path both count as unset, which leaves no folder to
  // offer.
  setenv("HOME", "relative", 1);
  setenv("XDG_CONFIG_HOME", "", 1);
  auto unknown = documents_folder();
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "unknown path");
  // Later tests in the same process see this value, so HOME is made absolute again.
  setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace quorvane::platform
