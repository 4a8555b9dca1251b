/*
 * Checks how saving a document and opening the store behave on a file system that is full or
 * read-only. Each test hands a body function to a forked child, which mounts a small tmpfs over a
 * temporary folder and runs the body there. Results come back as an exit code: 0 for success, 1
 * after a printed reason, and a reserved code that makes the test skip where mounting is refused.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.hpp"
#include "storage/document_file.hpp"
#include "storage/store.hpp"
#include "support/temp_folder.hpp"

namespace quorvane {
namespace {

constexpr int kCannotMount = 77;

// Runs `body` in a child with a mount namespace of its own, a small tmpfs at
// `folder`; the child's exit code is the body's.
int in_small_tmpfs(const std::filesystem::path& folder, bool read_only, int (*body)(const std::filesystem::path&)) {
  // Text still buffered at the fork would exist in both processes and could be printed twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // The mount tree is made private before the tmpfs is mounted, so the new mount does not spread
    // to the parent's namespace; it goes away with the child.
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
      _exit(kCannotMount);
    if (read_only && mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) _exit(kCannotMount);
    _exit(body(folder));
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child killed by a signal gives 128 plus its number, so signal 11 becomes 139 and cannot pass
  // for success or a skip.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int fail(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  return 1;
}

int save_into_full_disk(const std::filesystem::path& folder) {
  const std::string target = (folder / "a.md").string();
  // The temporary stream closes at the end of this statement, so the old bytes are in place before
  // the filler takes the rest.
  std::ofstream(target, std::ios::binary) << "old\r\n";
  {
    // Fill what is left.
    std::ofstream filler(folder / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    // The loop ends when a write fails; 64k holds at most 16 blocks of 4096 bytes.
    while (filler.write(block.data(), block.size())) {
    }
  }
  auto document = read_document(target);
  if (!document) return fail(document.error());
  // 200,000 bytes exceed the whole 64k file system, so the save cannot fit even if space were
  // freed.
  document->markdown = std::string(200'000, 'n');
  const auto saved = write_document(*document, target, false);
  if (saved) return fail("the save into a full disk succeeded");
  const std::string expected = platform::os_error_text(ENOSPC);
  if (saved.error() != expected) return fail("failure text: " + saved.error());
  const auto kept = platform::read_all(target);
  if (!kept || *kept != "old\r\n") return fail("the old file changed");
  // Anything besides the two known files would be a leftover of the failed save.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename() != "a.md" && entry.path().filename() != "filler")
      return fail("left behind: " + entry.path().string());
  return 0;
}

int store_on_read_only_folder(const std::filesystem::path& folder) {
  const auto store = open_store(folder / "quorvane.sqlite");
  if (store) return fail("the store opened on a read-only folder");
  std::fprintf(stderr, "open_store: %s\n", store.error().c_str());
  if (store.error().empty()) return fail("no failure text");
  if (std::filesystem::exists(folder / "quorvane.sqlite")) return fail("a store file appeared");
  return 0;
}

TEST(DiskFaults, SaveIntoFullDiskKeepsTheOldFileAndLeavesNoTemporary) {
  testing::TempFolder folder;
  const int code = in_small_tmpfs(folder.path(), false, save_into_full_disk);
  if (code == kCannotMount) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(code, 0);
}

TEST(DiskFaults, StoreOnReadOnlyFolderFailsClearly) {
  testing::TempFolder folder;
  const int code = in_small_tmpfs(folder.path(), true, store_on_read_only_folder);
  if (code == kCannotMount) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace quorvane
