/*
 * Exercises the hand-over between a process that holds the instance lock and a launch that comes
 * later. The fixture provides a temporary runtime folder, in which instances from acquire()
 * compete for one lock file and one socket. The primary registers a callback with listen(); a
 * later instance sends its arguments and working folder with hand_over(), and the callback runs
 * when the fake shell is pumped. The last test takes the same path across a process boundary, with
 * a forked child going through run().
 */
#include "platform/single_instance.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/app.hpp"
#include "app/app_config.hpp"
#include "windows/pending_launch_files.hpp"
#include "app/startup.hpp"
#include "support/fake_shell.hpp"

namespace quorvane::platform {
namespace {

namespace fs = std::filesystem;
using quorvane::testing::FakeShell;
using namespace std::chrono_literals;

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/quorvane-single-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // Resolves symbolic links, so that paths built from root_ compare equal to those a process
    // derives from its current folder.
    root_ = fs::canonical(pattern);
    fs::create_directories(root_ / "run");
    fs::create_directories(root_ / "work");
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    // The same folder that acquire() passes explicitly: a child that goes through start-up must
    // meet this lock and socket.
    setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(root_); }

  // A failed acquire is recorded without ending the test, and null comes back, so callers have to
  // assert on the pointer before using it.
  std::unique_ptr<SingleInstance> acquire(SingleInstance::Options options = {}) {
    auto instance = SingleInstance::acquire(root_ / "run", "app.quorvane.desktop", options);
    EXPECT_TRUE(instance.has_value()) << instance.error();
    return instance ? std::move(*instance) : nullptr;
  }

  fs::path root_;
};

TEST_F(SingleInstanceTest, ALaterLaunchHandsItsMessageToTheRunningOnesMainThread) {
  auto running = acquire();
  auto later = acquire();
  ASSERT_TRUE(running && later);
  EXPECT_TRUE(running->primary());
  EXPECT_FALSE(later->primary());

  FakeShell shell;
  std::vector<HandOver> received;
  ASSERT_TRUE(running->listen(shell, [&](HandOver h) { received.push_back(std::move(h)); }));
  // Paths are bytes: those that are no UTF-8 text arrive as they were.
  HandOver message{{"/usr/bin/quorvane", "caf\xC3\xA9.md", "", "caf\xFF/note.md"}, "/home/u\xFF/w"};
  // Succeeds although the shell has not been pumped: the answer confirms receipt and does not wait
  // for the callback.
  auto handed = later->hand_over(message);
  ASSERT_TRUE(handed) << handed.error();

  EXPECT_TRUE(received.empty());  // nothing runs before the main thread takes it
  shell.pump();
  EXPECT_EQ(received, std::vector<HandOver>{message});
}

TEST_F(SingleInstanceTest, AHeldLockWithoutAnAnswerIsAFailureWithinTheTimeLimit) {
  struct Case {
    std::string name;
    bool socket_listens;
    std::string error;
  };
  const Case cases[] = {
      {"listening socket that never answers", true, "no answer within the time limit"},
      {"no socket at all", false, "No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    // Declared inside the loop, so the first case gives up its lock before the second takes the
    // same file with LOCK_NB.
    std::unique_ptr<SingleInstance> running;
    int raw_lock = -1;
    if (c.socket_listens) {
      // listen() is left out on purpose: the connection is queued, nobody answers, and the 200 ms
      // limit below ends the wait.
      running = acquire();
    } else {
      raw_lock = ::open((root_ / "run" / "app.quorvane.desktop.lock").c_str(), O_RDWR | O_CREAT, 0600);
      // flock ties the lock to this open file and not to the process, so the acquire() below meets
      // it as a foreign lock.
      ASSERT_EQ(::flock(raw_lock, LOCK_EX | LOCK_NB), 0);
    }
    auto later = acquire({.timeout = 200ms});
    ASSERT_TRUE(later);
    ASSERT_FALSE(later->primary()) << c.name;
    auto handed = later->hand_over({{"/usr/bin/quorvane"}, "/w"});
    ASSERT_FALSE(handed) << c.name;
    EXPECT_EQ(handed.error(), c.error) << c.name;
    if (raw_lock >= 0) ::close(raw_lock);
  }
}

TEST_F(SingleInstanceTest, TheLockPassesOnWhenTheRunningProcessEndsAndStaleSocketsAreReplaced) {
  // A plain file at the socket path would make bind fail, so it has to be removed before the first
  // instance can become primary.
  std::ofstream(root_ / "run" / "app.quorvane.desktop.sock") << "left behind";
  auto first = acquire();
  ASSERT_TRUE(first && first->primary());
  first.reset();
  EXPECT_FALSE(fs::exists(root_ / "run" / "app.quorvane.desktop.sock"));
  auto next = acquire();
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->primary());
}

TEST_F(SingleInstanceTest, MalformedMessagesAreRefusedAndNeverReachTheMainThread) {
  auto running = acquire();
  ASSERT_TRUE(running);
  FakeShell shell;
  int calls = 0;
  ASSERT_TRUE(running->listen(shell, [&](HandOver) { ++calls; }));
  // In order: no JSON, an argument that is a number instead of a list of bytes, a byte value above
  // 255, a folder that is a number, a missing folder, and an array at the top level.
  for (std::string line : {"not json\n", "{\"args\":[1],\"cwd\":\"/\"}\n", "{\"args\":[[256]],\"cwd\":\"/\"}\n",
                           "{\"args\":[],\"cwd\":1}\n", "{\"args\":[]}\n", "[]\n"}) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, running->socket_path().c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    char answer[16] = {};
    // Blocks until the listener answers. An error or a closed connection becomes empty text, which
    // fails the comparison below.
    ssize_t got = ::read(fd, answer, sizeof answer - 1);
    ::close(fd);
    EXPECT_EQ(std::string(answer, got > 0 ? static_cast<std::size_t>(got) : 0), "error\n") << line;
  }
  // A callback queued by mistake would run here, so the count is read after pumping.
  shell.pump();
  EXPECT_EQ(calls, 0);
}

// Two processes: this one runs as the primary; a forked child goes through the
// whole start-up as a second launch.
TEST_F(SingleInstanceTest, ASecondProcessHandsOverOnlyItsMarkdownFilesAndExitsWithZero) {
  auto running = acquire();
  ASSERT_TRUE(running && running->primary());

  // Forked before this process starts any thread; connections queue until listen().
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Relative arguments are resolved against this folder. Exit code 90 tells a failed chdir apart
    // from a failed start-up.
    if (::chdir((root_ / "work").c_str()) != 0) std::_Exit(90);
    platform::TaskRuntime runtime(1, 1);
    StartupOptions options;
    options.arguments = {"/usr/bin/quorvane", "notes.md", "sub/Plan.MARKDOWN", "readme.txt"};
    options.build_shell = [](const AppContext&) { return std::make_shared<FakeShell>(); };
    // _Exit skips destructors and the fixture's TearDown, which in the child would remove the
    // socket and folders the parent still uses.
    std::_Exit(run(runtime, embedded_asset_table(), std::move(options)));
  }

  FakeShell shell;
  shell.add_window("main");
  platform::TaskRuntime runtime(1, 1);
  auto context = build_app_context(embedded_asset_table(), product_version());
  App app{shell, runtime, context, {}};
  auto pending = std::make_shared<PendingLaunchFiles>();
  app.state.manage(pending);
  ASSERT_TRUE(running->listen(shell, [&app](HandOver h) { on_second_instance(app, h.arguments, h.working_folder); }));

  int status = 0;
  pid_t waited = 0;
  // Polls with WNOHANG, where 0 means still running, so a child that hangs is killed after 30
  // seconds instead of blocking the test.
  for (auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;) {
    waited = ::waitpid(child, &status, WNOHANG);
    if (waited != 0) break;
    std::this_thread::sleep_for(10ms);
  }
  if (waited == 0) ::kill(child, SIGKILL);
  ASSERT_EQ(waited, child) << "the second launch did not end";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  shell.pump();
  auto queued = *pending->with([](std::vector<LaunchFilePair>& q) { return q; });
  auto work = (root_ / "work").string();
  // The extension is matched without regard to case; readme.txt and the program path are dropped,
  // and the names are made absolute with the child's folder.
  EXPECT_EQ(queued, (std::vector<LaunchFilePair>{{"main", work + "/notes.md"}, {"main", work + "/sub/Plan.MARKDOWN"}}));
  EXPECT_EQ(shell.take_requests(), (std::vector<std::string>{"show main", "unminimize main", "focus main"}));
  ASSERT_EQ(shell.take_events().size(), 1u);
}

}  // namespace
}  // namespace quorvane::platform
