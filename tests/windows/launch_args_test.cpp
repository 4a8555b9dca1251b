/*
 * Checks how launch arguments become a list of Markdown files: arguments are kept by extension and
 * then joined onto the working folder. PathStyle selects POSIX or Windows rules, and the Windows
 * join is also tested directly. Paths are handled as text, so the files named here need not exist.
 */
#include "windows/launch_args.hpp"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using Paths = std::vector<std::string>;

TEST(LaunchArgsFilter, KeepsMarkdownFilesInArgumentOrderJoinedOntoTheWorkingFolder) {
  // Seven of the thirteen survive. ".md" has no name before its dot, "x.mdx" and "x.markdown~"
  // only begin like a known extension, and in "dir.md/file" the extension belongs to the folder.
  // The repeated "notes.md" is kept twice, and "../" is not resolved.
  const Paths arguments = {"notes.md",  "/srv/docs/Plan.MARKDOWN", "readme.txt", ".md",       "archive.tar.md",
                           "../x.md",   "x.mdx",                   "x.markdown~", "no-extension", "dir.md/file",
                           "MiXeD.mArKdOwN", "missing/nowhere.md",   "notes.md"};
  EXPECT_EQ(filter_markdown_launch_args(arguments, "/home/u/work"),
            (Paths{"/home/u/work/notes.md", "/srv/docs/Plan.MARKDOWN", "/home/u/work/archive.tar.md",
                   "/home/u/work/../x.md", "/home/u/work/MiXeD.mArKdOwN", "/home/u/work/missing/nowhere.md",
                   "/home/u/work/notes.md"}));
}

TEST(LaunchArgsFilter, ExtensionRule) {
  struct Case {
    const char* path;
    bool posix;
    bool windows;
  };
  // A name needs something before its last dot: "..md" has a dot there and counts, ".md" has
  // nothing. A backslash is an ordinary character on POSIX, so "x\\.md" has a name; on Windows it
  // separates folders and leaves just ".md".
  const Case cases[] = {
      {"a.md", true, true},          {"a.MD", true, true},
      {"a.Markdown", true, true},    {".md", false, false},
      {"..md", true, true},          {"a.", false, false},
      {"a.md.txt", false, false},    {"dir/.md", false, false},
      {"dir.md/", false, false},     {"C:.md", true, false},  // on Windows "C:" is a drive, leaving ".md"
      {"x\\.md", true, false},       {"a.mdx", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(has_markdown_extension(c.path, PathStyle::posix), c.posix) << c.path;
    EXPECT_EQ(has_markdown_extension(c.path, PathStyle::windows), c.windows) << c.path;
  }
}

// A folder that already ends in a slash gets no second one, and "./" stays as written.
TEST(LaunchArgsFilter, WorkingFolderJoinOnPosix) {
  EXPECT_EQ(filter_markdown_launch_args(Paths{"a.md"}, "/"), Paths{"/a.md"});
  EXPECT_EQ(filter_markdown_launch_args(Paths{"a.md"}, "/w/"), Paths{"/w/a.md"});
  EXPECT_EQ(filter_markdown_launch_args(Paths{"./a.md"}, "/w"), Paths{"/w/./a.md"});
}

TEST(WindowsPathJoin, FollowsWindowsRules) {
  struct Case {
    const char* folder;
    const char* path;
    const char* joined;
  };
  // A plain relative path is appended with one backslash. A path with a root but no drive keeps
  // the folder's drive or share, so "\\Notes\\a.md" on "D:\\Work" gives "D:\\Notes\\a.md". A path
  // with its own drive or share replaces the folder. "C:" is joined without a separator, since
  // adding one would turn a path relative to that drive's current folder into one from its root.
  // Forward slashes are left as they are.
  const Case cases[] = {
      {"D:\\Work", "notes.md", "D:\\Work\\notes.md"},
      {"D:\\Work\\", "notes.md", "D:\\Work\\notes.md"},
      {"D:\\Work", "..\\x.md", "D:\\Work\\..\\x.md"},
      {"D:\\Work", "sub/x.md", "D:\\Work\\sub/x.md"},
      {"D:\\Work", "E:\\Docs\\Plan.MARKDOWN", "E:\\Docs\\Plan.MARKDOWN"},
      {"D:\\Work", "\\Notes\\a.md", "D:\\Notes\\a.md"},
      {"D:\\Work", "/Notes/a.md", "D:/Notes/a.md"},
      {"D:\\Work", "E:a.md", "E:a.md"},
      {"D:\\Work", "\\\\server\\share\\a.md", "\\\\server\\share\\a.md"},
      {"D:\\Work", "\\\\?\\C:\\a.md", "\\\\?\\C:\\a.md"},
      {"D:\\Work", "\\\\?\\UNC\\server\\share\\a.md", "\\\\?\\UNC\\server\\share\\a.md"},
      {"\\\\server\\share\\dir", "\\a.md", "\\\\server\\share\\a.md"},
      {"\\\\server\\share\\dir", "a.md", "\\\\server\\share\\dir\\a.md"},
      {"\\\\?\\D:\\Work", "\\a.md", "\\\\?\\D:\\a.md"},
      {"C:", "a.md", "C:a.md"},
  };
  for (const auto& c : cases) EXPECT_EQ(join_windows_path(c.folder, c.path), c.joined) << c.folder << " + " << c.path;
}

TEST(WindowsPathJoin, AbsoluteMeansADriveOrShareWithARoot) {
  struct Case {
    const char* path;
    bool absolute;
  };
  // Both parts are needed: "C:a.md" has a drive but no root, "\\a.md" a root but no drive, and
  // "\\\\server" names no share.
  const Case cases[] = {
      {"C:\\a.md", true},           {"C:/a.md", true},       {"C:a.md", false},
      {"\\a.md", false},            {"a.md", false},         {"\\\\server\\share\\a.md", true},
      {"\\\\server", false},        {"\\\\?\\C:\\a.md", true}, {"\\\\?\\UNC\\s\\sh\\a.md", true},
      {"\\\\.\\pipe\\x.md", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_absolute_windows_path(c.path), c.absolute) << c.path;
}

TEST(WindowsPathJoin, FilterWithWindowsStyle) {
  const Paths arguments = {"notes.md", "E:\\Docs\\Plan.MARKDOWN", "readme.txt"};
  // The relative name is joined with a backslash, while the path with its own drive passes through
  // unchanged.
  EXPECT_EQ(filter_markdown_launch_args(arguments, "D:\\Work", PathStyle::windows),
            (Paths{"D:\\Work\\notes.md", "E:\\Docs\\Plan.MARKDOWN"}));
}

}  // namespace
}  // namespace quorvane
