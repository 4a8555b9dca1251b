/*
 * Exercises the file layer against a real temporary folder: path resolution, whole and limited
 * reads, and the temporary file that is written, synced and committed onto a target. Failures are
 * compared by their exact text, which for system errors carries the errno number. The commit tests
 * also list the folder afterwards, since a leftover temporary name would be as wrong as bad
 * contents. Several cases depend on Linux behaviour such as /proc, signals and the umask.
 */
#include "platform/files.hpp"

#include <gtest/gtest.h>

#include "support/temp_folder.hpp"
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quorvane::platform {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so every test starts with its own folder.
struct FilesTest : ::testing::Test {
  quorvane::testing::TempFolder folder{"files-test"};
  // Must stay declared after folder, because members are initialised in declaration order and this
  // one reads it.
  const fs::path dir = folder.path();

  std::string put(const std::string& name, const std::string& bytes) { return folder.put(name, bytes); }
  static std::string contents(const fs::path& path) { return quorvane::testing::read_bytes(path); }
  std::vector<std::string> entries() const { return folder.entries(); }
  static unsigned mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file-type bits and keeps the permission, set-id and sticky bits.
    return info.st_mode & 07777;
  }
};

TEST(OsErrorText, SystemMessageWithCode) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EEXIST), "File exists (os error 17)");
}

TEST(SamePath, ExactOnLinux) {
  EXPECT_TRUE(same_path("/a/Notes.md", "/a/Notes.md"));
  EXPECT_FALSE(same_path("/a/Notes.md", "/a/notes.md"));
}

TEST_F(FilesTest, CanonicalPathResolvesEveryForm) {
  std::string real = put("real.md", "x");
  fs::create_directory(dir / "sub");
  fs::create_symlink(dir / "real.md", dir / "link.md");

  // A link, a step through a parent folder and a dot must all give the path that put returned, so
  // that path has to be free of links itself.
  for (const std::string& form : {(dir / "link.md").string(), (dir / "sub/../real.md").string(),
                                  (dir / "." / "real.md").string()})
    EXPECT_EQ(canonical_path(form), real) << form;

  EXPECT_EQ(canonical_path((dir / "missing.md").string()).error(), "No such file or directory (os error 2)");
  // A C call would stop at the NUL and resolve real.md, so the embedded NUL has to be refused
  // before that.
  EXPECT_EQ(canonical_path(real + std::string(1, '\0') + "x").error(), "Invalid argument (os error 22)");
}

TEST_F(FilesTest, AbsolutePathJoinsTheWorkingFolder) {
  // Nothing exists at this path: making a path absolute does not need the file.
  EXPECT_EQ(absolute_path("/x/y.md"), "/x/y.md");
  EXPECT_EQ(absolute_path("y.md"), (fs::current_path() / "y.md").string());
}

TEST_F(FilesTest, ReadAllOnlyReadsRegularFiles) {
  // The explicit length keeps the bytes after the NUL. The CR LF pair must come back unchanged
  // too.
  std::string bytes("a\0\xff\r\n", 5);
  EXPECT_EQ(read_all(put("f.md", bytes)), bytes);
  EXPECT_EQ(read_all(put("empty.md", "")), "");
  EXPECT_EQ(read_all(dir.string()).error(), "Is a directory (os error 21)");
  EXPECT_EQ(read_all("/dev/null").error(), "This is not a regular file.");
  EXPECT_EQ(read_all((dir / "missing").string()).error(), "No such file or directory (os error 2)");
}

// Files under /proc report size 0 yet have contents, so the read has to go on to the end of the
// file and not trust the size.
TEST_F(FilesTest, ReadAllReadsFilesThatReportNoSize) {
  auto status = read_all("/proc/self/status");
  ASSERT_TRUE(status) << status.error();
  EXPECT_NE(status->find("Name:"), std::string::npos);
}

TEST_F(FilesTest, ReadAtMostStopsOneBytePastTheLimitWhateverTheFileReports) {
  using Read = std::expected<std::optional<std::string>, std::string>;
  // Read has three outcomes: an error, an empty optional for a file over the limit, and the bytes.
  // Four bytes fit a limit of 4 and exceed a limit of 3.
  const std::string four = put("four.bin", "abcd");
  EXPECT_EQ(read_at_most(four, 4), Read(std::optional<std::string>("abcd")));
  EXPECT_EQ(read_at_most(four, 3), Read(std::optional<std::string>()));
  EXPECT_EQ(read_at_most(put("none.bin", ""), 0), Read(std::optional<std::string>("")));
  // /proc reports a size of 0 and holds more: only the reading can tell.
  EXPECT_EQ(read_at_most("/proc/self/status", 8), Read(std::optional<std::string>()));
  EXPECT_EQ(read_at_most((dir / "missing").string(), 8).error(), "No such file or directory (os error 2)");
}

// The folder is on a file system with unnamed files (ext4, tmpfs).
TEST_F(FilesTest, AProcessKilledWhileWritingLeavesNothingInTheFolder) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit or the signal and must not return, or it would run the
  // remaining tests and the fixture's cleanup a second time.
  if (child == 0) {
    auto temp = TempFile::create(dir.string(), (dir / "t.md").string());
    // Exit code 1 tells a failed write from the kill, which the parent checks before it trusts the
    // empty folder.
    if (!temp || !temp->write_all("data") || !temp->sync()) ::_exit(1);
    ::raise(SIGKILL);  // no destructor runs
    ::_exit(2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer failed before the kill";
  EXPECT_TRUE(entries().empty());

  {
    auto temp = TempFile::create(dir.string(), (dir / "t.md").string());
    ASSERT_TRUE(temp) << temp.error();
    ASSERT_TRUE(temp->write_all("data"));
  }
  EXPECT_TRUE(entries().empty()) << "an uncommitted file is dropped";
}

TEST_F(FilesTest, CommitReplacesAndKeepsTheOldMode) {
  std::string target = put("t.md", "old");
  // An unusual mode, so that finding it on the new file shows it was carried over from the old one
  // and not produced by a default.
  fs::permissions(target, fs::perms(0604));

  auto temp = TempFile::create(dir.string(), target);
  ASSERT_TRUE(temp);
  ASSERT_TRUE(temp->write_all("new"));
  ASSERT_TRUE(temp->sync());
  ASSERT_TRUE(temp->commit(target, true));

  EXPECT_EQ(contents(target), "new");
  EXPECT_EQ(mode_of(target), 0604u);
  // The target is the one name left, so the commit leaves no temporary file beside it.
  EXPECT_EQ(entries(), std::vector<std::string>{"t.md"});
}

TEST_F(FilesTest, NewFileGetsTheUmaskMode) {
  // The umask belongs to the whole process, so the old one is put back. A mode of 0666 with 027
  // masked out gives 0640.
  mode_t previous = ::umask(027);
  std::string target = (dir / "n.md").string();
  {
    auto temp = TempFile::create(dir.string(), target);
    ASSERT_TRUE(temp);
    // Without replace, a commit succeeds when the target does not exist, even though nothing was
    // written.
    ASSERT_TRUE(temp->commit(target, false));
  }
  ::umask(previous);
  EXPECT_EQ(mode_of(target), 0640u);
}

TEST_F(FilesTest, CommitWithoutReplaceKeepsTheExistingFile) {
  std::string target = put("t.md", "old");
  {
    auto temp = TempFile::create(dir.string(), target);
    ASSERT_TRUE(temp);
    ASSERT_TRUE(temp->write_all("new"));
    // The block ends before the folder is listed, so the refused file has been destroyed by then.
    EXPECT_EQ(temp->commit(target, false).error(), "File exists (os error 17)");
  }
  EXPECT_EQ(contents(target), "old");
  EXPECT_EQ(entries(), std::vector<std::string>{"t.md"});
}

// The error comes from create itself, before there is anything to write or commit.
TEST_F(FilesTest, CreateInMissingFolderFails) {
  auto temp = TempFile::create((dir / "missing").string(), (dir / "missing/t.md").string());
  EXPECT_EQ(temp.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quorvane::platform
