/*
 * Runs application startup against a temporary home and a fake window shell, at two levels. Some
 * tests call setup_app, open_launch_files or the event handlers directly on a TestApp; others go
 * through run(), whose StartupOptions can replace the context builder, shell, dialogs and
 * dispatch. Results are read from what the fake shell recorded, from the state objects registered
 * on the App, and from run()'s exit code and error text. The fixture sets its environment
 * variables before startup begins, so that the lock and data folders lie under the temporary root.
 */
#include "app/startup.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <condition_variable>
#include <mutex>

#include "kesti-plugin-frame/src/lib.hpp"
#include "app/app.hpp"
#include "app/app_config.hpp"
#include "app/dispatch.hpp"
#include "windows/pending_launch_files.hpp"
#include "storage/store.hpp"
#include "support/fake_shell.hpp"
#include "window_chrome/tab_preview_state.hpp"
#include "windows/hub.hpp"
#include "windows/launch_files.hpp"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::FakeShell;
using Strings = std::vector<std::string>;
using Json = nlohmann::json;

// Built on the first call and then shared by each TestApp in the process. It is const, so a test
// that needs a different context builds its own through StartupOptions::build_context.
const AppContext& shared_context() {
  static const AppContext context = build_app_context(embedded_asset_table(), product_version());
  return context;
}

// A temporary home: roaming data under config/, the single-instance socket under run/.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/quorvane-startup-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    // Only run/ is created here. config/ does not exist yet, so a test that finds the database
    // below it also shows that startup creates the missing folders.
    fs::create_directories(root_ / "run");
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path app_folder() const { return root_ / "config" / "app.quorvane.desktop"; }

  SetupEnvironment environment(Strings arguments = {"/usr/bin/quorvane"}, std::string cwd = "/home/u/work") {
    SetupEnvironment env;
    env.arguments = std::move(arguments);
    env.roaming_app_data = [root = root_]() -> std::expected<fs::path, std::string> { return root / "config"; };
    env.working_folder = [cwd]() -> std::expected<std::string, std::string> { return cwd; };
    return env;
  }

  // run() on a fake shell that the test keeps.
  struct RunResult {
    int code = -1;
    std::string errors;
    // Null when run() ended before it asked for a shell.
    std::shared_ptr<FakeShell> shell;
  };
  // Fills in what the test left out: the error stream is replaced in any case, the shell builder
  // and the arguments only when empty. The builder writes into result by reference, which holds
  // because run() calls it before this function returns; the shared pointer then keeps the fake
  // alive for the checks.
  RunResult start(StartupOptions options) {
    RunResult result;
    std::ostringstream errors;
    options.errors = &errors;
    if (!options.build_shell)
      options.build_shell = [&result](const AppContext&) {
        result.shell = std::make_shared<FakeShell>();
        return result.shell;
      };
    if (options.arguments.empty()) options.arguments = {"/usr/bin/quorvane"};
    platform::TaskRuntime runtime(1, 1);
    result.code = run(runtime, embedded_asset_table(), std::move(options));
    result.errors = errors.str();
    return result;
  }

  fs::path root_;
};

struct TestApp {
  FakeShell shell;
  platform::TaskRuntime runtime{1, 1};
  // Declared last, so the App is built after the shell and runtime it is given and destroyed
  // before them.
  App app{shell, runtime, shared_context(), {}};
};

TEST_F(StartupTest, SetupWithoutArgumentsOpensTheStoreRegistersStateAndRaisesMain) {
  TestApp t;
  t.shell.add_window("main");
  ASSERT_TRUE(setup_app(t.app, environment()));

  EXPECT_TRUE(fs::is_regular_file(app_folder() / "quorvane.sqlite"));
  auto store = t.app.state.get<Store>();
  auto hub = t.app.state.get<Hub>();
  auto preview = t.app.state.get<TabPreviewState>();
  auto pending = t.app.state.get<PendingLaunchFiles>();
  ASSERT_TRUE(store && hub && preview && pending);

  auto tables = store->with(
      [](StoreConnection& db) { return db.query_texts("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"); });
  EXPECT_EQ(*tables, (Strings{"recent_files", "recovery", "save_journal", "settings", "window_recovery"}));
  (void)hub->with([](HubState& h) {
    ASSERT_EQ(h.windows.size(), 1u);
    const auto& main = h.windows.at("main");
    EXPECT_EQ(main.number, 1u);
    EXPECT_EQ(main.epoch, 0u);
    EXPECT_FALSE(main.tabs);
    EXPECT_FALSE(main.snapshot);
    EXPECT_TRUE(std::holds_alternative<HubIdle>(h.operation));
    EXPECT_EQ(h.next_window_number, 2u);
    EXPECT_EQ(h.next_token, 1u);
    EXPECT_FALSE(h.exit_requested);
    EXPECT_FALSE(h.close_all);
  });
  EXPECT_FALSE(preview->with([](std::optional<TabPreview>& p) { return p.has_value(); }).value());
  EXPECT_TRUE(pending->with([](std::vector<LaunchFilePair>& q) { return q.empty(); }).value());

  EXPECT_EQ(t.shell.take_requests(),
            (Strings{"show main", "unminimize main", "focus main", "set_decorations main 0"}));
  auto events = t.shell.take_events();
  ASSERT_EQ(events.size(), 1u);
  // The event is only a signal, with no target label and a null payload. The paths themselves are
  // kept in PendingLaunchFiles, next to the window they are meant for.
  EXPECT_FALSE(events[0].target);
  EXPECT_EQ(events[0].event, "quorvane-open-files");
  EXPECT_TRUE(events[0].payload.is_null());
}

TEST_F(StartupTest, SetupQueuesTheMarkdownArgumentsForMainButNeverTheProgramItself) {
  TestApp t;
  t.shell.add_window("main");
  // Five arguments give three files. The first is skipped as the program's own path even though it
  // ends in .md; the extension matches in upper case too; readme.txt is dropped. Relative names
  // are joined to the working folder as they are, so "../x.md" becomes "/w/../x.md" and is not
  // folded to "/x.md".
  auto env = environment({"/opt/quorvane.md", "notes.md", "/srv/Plan.MARKDOWN", "readme.txt", "../x.md"}, "/w");
  ASSERT_TRUE(setup_app(t.app, env));
  auto queued = t.app.state.get<PendingLaunchFiles>()->with([](std::vector<LaunchFilePair>& q) { return q; });
  EXPECT_EQ(*queued, (std::vector<LaunchFilePair>{
                         {"main", "/w/notes.md"}, {"main", "/srv/Plan.MARKDOWN"}, {"main", "/w/../x.md"}}));
}

TEST_F(StartupTest, SetupFailuresNameTheirCause) {
  struct Case {
    std::string name;
    std::function<void(FakeShell&, SetupEnvironment&, const fs::path& app_folder)> arrange;
    std::string cause;
  };
  // Each arrangement breaks one step. A directory named quorvane.sqlite keeps SQLite from opening
  // the database, and in the fourth case another window is left behind to show that main itself is
  // required.
  const Case cases[] = {
      {"no roaming folder",
       [](FakeShell&, SetupEnvironment& env, const fs::path&) {
         env.roaming_app_data = []() -> std::expected<fs::path, std::string> {
           return std::unexpected(std::string("unknown path"));
         };
       },
       "unknown path"},
      {"store cannot be opened",
       [](FakeShell&, SetupEnvironment&, const fs::path& folder) { fs::create_directories(folder / "quorvane.sqlite"); },
       "unable to open database file"},
      {"working folder unreadable",
       [](FakeShell&, SetupEnvironment& env, const fs::path&) {
         env.working_folder = []() -> std::expected<std::string, std::string> {
           return std::unexpected(std::string("No such file or directory (os error 2)"));
         };
       },
       "No such file or directory (os error 2)"},
      {"no main window",
       [](FakeShell& shell, SetupEnvironment&, const fs::path&) {
         shell.destroy("main");
         shell.add_window("quorvane-2");
       },
       "Quorvane window is missing"},
      {"title bar refused",
       [](FakeShell& shell, SetupEnvironment&, const fs::path&) { shell.fail_requests_to("main", "window gone"); },
       "window gone"},
  };
  for (const auto& c : cases) {
    // The data folder lies outside TestApp and outlives a round; without this, the directory
    // planted in place of the database would make the later cases fail with the wrong cause.
    fs::remove_all(app_folder());
    TestApp t;
    t.shell.add_window("main");
    auto env = environment();
    c.arrange(t.shell, env, app_folder());
    auto r = setup_app(t.app, env);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.cause) << c.name;
  }
}

TEST_F(StartupTest, RunStartsOnTheShellWithTheFrameConfiguredAndMainUndecorated) {
  auto result = start({});
  EXPECT_EQ(result.code, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  ASSERT_TRUE(result.shell);
  auto main = result.shell->window("main");
  ASSERT_TRUE(main);
  EXPECT_FALSE(main->decorations);
  EXPECT_TRUE(main->focused);
  auto events = result.shell->take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, "quorvane-open-files");

  // These getters take neither an app nor a window: they read process-wide settings, still in
  // force after run() has returned.
  EXPECT_EQ(kesti_frame::frame_titlebar_height(), 39u);
  EXPECT_EQ(kesti_frame::frame_button_width(), 46u);
  EXPECT_FALSE(kesti_frame::frame_auto_inject());
  EXPECT_TRUE(kesti_frame::snap_overlay_enabled());
  EXPECT_EQ(kesti_frame::frame_colour(kesti_frame::FrameColour::close_hover), "rgba(196,43,28,1)");
  // The plug-in is registered: main's page load decorates it.
  EXPECT_EQ(result.shell->host_listeners("main", "frame-page-load"), 1u);
}

TEST_F(StartupTest, RunBuildsTheContextOnANamedThreadWithAnEightMebibyteStack) {
  // The builder fills these from another thread, and they are read once start() has returned.
  // on_main begins as true, so a builder that is never called cannot pass the check below.
  std::string name;
  std::size_t stack = 0;
  bool on_main = true;
  auto main_thread = pthread_self();
  StartupOptions options;
  options.build_context = [&](const AssetTableRecord& assets) {
    char buffer[16] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name = buffer;
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    on_main = pthread_equal(pthread_self(), main_thread) != 0;
    return build_app_context(assets, product_version());
  };
  EXPECT_EQ(start(std::move(options)).code, 0);
  EXPECT_FALSE(on_main);
  EXPECT_EQ(name, "generated kesti");  // the kernel keeps the first 15 bytes
  EXPECT_GE(stack, std::size_t{8 * 1024 * 1024});
}

TEST_F(StartupTest, RunFailuresEndWith101AndTheirText) {
  struct Case {
    std::string name;
    std::function<void(StartupOptions&, const fs::path& app_folder)> arrange;
    std::string text;
    // Tells on which side of the shell's creation the failure falls: a bad context stops run()
    // before build_shell, a setup failure comes after it.
    bool shell_built;
  };
  const Case cases[] = {
      {"configuration fails on its thread",
       [](StartupOptions& o, const fs::path&) {
         o.build_context = [](const AssetTableRecord& a) { return build_app_context(a, "not a version"); };
       },
       "the generated Kesti `Context` panicked during creation\n", false},
      {"app data folder is a regular file",
       [](StartupOptions&, const fs::path& folder) {
         // The parent is made first so that the file can be created; the temporary stream closes
         // at the semicolon, before run() looks at the path.
         fs::create_directories(folder.parent_path());
         std::ofstream(folder) << "x";
       },
       "Failed to setup app: error encountered during setup hook: Not a directory (os error 20)\n", true},
      {"configuration without main",
       [](StartupOptions& o, const fs::path&) {
         o.build_context = [](const AssetTableRecord& a) {
           auto context = build_app_context(a, product_version());
           context.config.windows.clear();
           return context;
         };
       },
       "Failed to setup app: error encountered during setup hook: Quorvane window is missing\n", true},
  };
  for (const auto& c : cases) {
    // Clears the whole config folder, since the second case leaves a regular file where the third
    // needs a directory.
    fs::remove_all(root_ / "config");
    StartupOptions options;
    options.roaming_app_data = [root = root_]() -> std::expected<fs::path, std::string> { return root / "config"; };
    c.arrange(options, app_folder());
    auto result = start(std::move(options));
    EXPECT_EQ(result.code, 101) << c.name;
    EXPECT_EQ(result.errors, c.text) << c.name;
    EXPECT_EQ(static_cast<bool>(result.shell), c.shell_built) << c.name;
  }
}

TEST_F(StartupTest, ASecondLaunchThatCannotReachTheRunningOneFailsInsteadOfStarting) {
  // The lock is held, but nobody listens.
  int lock = ::open((root_ / "run" / "app.quorvane.desktop.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(lock, 0);
  // flock locks belong to the open file description, not to the process, so run() below, opening
  // the same file again, is refused just as a second process would be.
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  StartupOptions options;
  options.hand_over_timeout = std::chrono::milliseconds(200);
  auto result = start(std::move(options));
  ::close(lock);

  EXPECT_EQ(result.code, 101);
  // rfind with position 0 is a prefix test; the reason after the colon is left open.
  EXPECT_EQ(result.errors.rfind("Quorvane is already running, but it could not be reached: ", 0), 0u) << result.errors;
  EXPECT_FALSE(result.shell);  // no window shell was built
  EXPECT_FALSE(fs::exists(app_folder() / "quorvane.sqlite"));
}

TEST_F(StartupTest, LaunchFilesGoToTheFocusedWindowElseMainElseAny) {
  struct Case {
    std::string name;
    Strings windows;
    std::optional<std::string> focused;
    std::optional<std::string> target;
  };
  // With neither focus nor main, the first window added wins: quorvane-3 is chosen over quorvane-2
  // although it sorts later. The tab preview is passed over even when it has the focus, and if
  // nothing else is open there is no target.
  const Case cases[] = {
      {"focused second window", {"main", "quorvane-2"}, "quorvane-2", "quorvane-2"},
      {"nothing focused", {"quorvane-2", "main"}, std::nullopt, "main"},
      {"no main", {"quorvane-3", "quorvane-2"}, std::nullopt, "quorvane-3"},
      {"preview focused", {"quorvane-tab-preview", "quorvane-4"}, "quorvane-tab-preview", "quorvane-4"},
      {"only the preview", {"quorvane-tab-preview"}, std::nullopt, std::nullopt},
      {"no window", {}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    TestApp t;
    for (const auto& label : c.windows) t.shell.add_window(label);
    t.shell.set_focused(c.focused);
    auto pending = std::make_shared<PendingLaunchFiles>();
    t.app.state.manage(pending);
    open_launch_files(t.app.shell, t.app.state.get<PendingLaunchFiles>().get(), Strings{"/usr/bin/quorvane", "a.md", "b.txt"}, "/w");

    auto queued = *pending->with([](std::vector<LaunchFilePair>& q) { return q; });
    auto events = t.shell.take_events();
    // Without a target the files are dropped: nothing is queued and no event is sent.
    if (!c.target) {
      EXPECT_TRUE(queued.empty()) << c.name;
      EXPECT_TRUE(events.empty()) << c.name;
      continue;
    }
    EXPECT_EQ(queued, (std::vector<LaunchFilePair>{{*c.target, "/w/a.md"}})) << c.name;
    EXPECT_EQ(t.shell.take_requests(),
              (Strings{"show " + *c.target, "unminimize " + *c.target, "focus " + *c.target}))
        << c.name;
    ASSERT_EQ(events.size(), 1u) << c.name;
    EXPECT_EQ(events[0].event, "quorvane-open-files");
  }
}

TEST_F(StartupTest, ABrokenQueueDropsTheFilesButStillRaisesAndAnnounces) {
  TestApp t;
  t.shell.add_window("main");
  auto pending = std::make_shared<PendingLaunchFiles>();
  t.app.state.manage(pending);
  // An exception thrown inside with() reaches the caller and leaves the queue broken for later
  // users.
  EXPECT_THROW((void)pending->with([](std::vector<LaunchFilePair>&) -> int { throw std::runtime_error("x"); }),
               std::runtime_error);

  on_second_instance(t.app, Strings{"/usr/bin/quorvane", "a.md"}, "/w");
  EXPECT_EQ(t.shell.take_requests(), (Strings{"show main", "unminimize main", "focus main"}));
  EXPECT_EQ(t.shell.take_events().size(), 1u);
}

TEST_F(StartupTest, DestroyingThePreviewOwnerStopsThePreviewAndNoOtherWindowDoes) {
  TestApp t;
  for (const char* label : {"main", "quorvane-2", "quorvane-tab-preview"}) t.shell.add_window(label);
  // Connects the fake's window events to stop_preview_on_destroy, so the destroy calls below drive
  // it.
  t.shell.set_window_event_handler([&](const platform::WindowEvent& e) { stop_preview_on_destroy(t.app, e); });
  auto state = std::make_shared<TabPreviewState>();
  t.app.state.manage(state);
  auto running = std::make_shared<std::atomic<bool>>(true);
  (void)state->with([&](std::optional<TabPreview>& p) { p = TabPreview{"quorvane-2", running, t.shell.native_of("quorvane-tab-preview")}; });

  ASSERT_TRUE(t.shell.destroy("main"));
  EXPECT_TRUE(running->load());
  EXPECT_TRUE(t.shell.has_window("quorvane-tab-preview"));

  // quorvane-2 is the owner: its end clears the running flag, destroys the preview window and
  // empties the state.
  ASSERT_TRUE(t.shell.destroy("quorvane-2"));
  EXPECT_FALSE(running->load());
  EXPECT_FALSE(t.shell.has_window("quorvane-tab-preview"));
  EXPECT_FALSE(state->with([](std::optional<TabPreview>& p) { return p.has_value(); }).value());
}

TEST_F(StartupTest, WithoutARuntimeFolderOrARoamingFolderTheSetUpFailureIsShown) {
  // Without a runtime folder there is no place for the lock file, yet startup goes on: the error
  // shown is the one from setup, and the shell has been built.
  unsetenv("XDG_RUNTIME_DIR");
  StartupOptions options;
  options.roaming_app_data = []() -> std::expected<fs::path, std::string> {
    return std::unexpected(std::string("unknown path"));
  };
  auto result = start(std::move(options));
  EXPECT_EQ(result.code, 101);
  EXPECT_EQ(result.errors, "Failed to setup app: error encountered during setup hook: unknown path\n");
  EXPECT_TRUE(result.shell);
}

// A save dialog that stays open until the application closes its dialogs.
class HeldDialogs : public platform::Dialogs {
 public:
  // Shared by the test, the dialogs object and the waiting worker; mutex guards both flags, and
  // changed is notified when one is set. closed is never reset, so a save dialog opened later
  // returns at once.
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    bool closed = false;
  };
  explicit HeldDialogs(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::optional<std::vector<platform::PickedItem>> pick_files(const platform::OpenDialogOptions&) override {
    return std::nullopt;
  }
  std::optional<platform::PickedItem> pick_save_file(const platform::SaveDialogOptions&) override {
    auto state = state_;  // the waiter must not need this object once woken
    std::unique_lock lock(state->mutex);
    state->open = true;
    state->changed.notify_all();
    state->changed.wait(lock, [&] { return state->closed; });
    return std::nullopt;
  }
  bool confirm(const platform::ConfirmDialogOptions&) override { return false; }
  void close() override {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    state_->changed.notify_all();
  }

 private:
  std::shared_ptr<State> state_;
};

// Three parties meet in one State: the save blocks in pick_save_file, a spawned task waits for the
// dialogs to close, and the main thread waits for the dialog to open. After the loop, run() has to
// close the dialogs and let both tasks answer before it releases the app they use.
TEST_F(StartupTest, QuittingWithASaveInFlightEndsItBeforeAnythingItUsesGoes) {
  auto held = std::make_shared<HeldDialogs::State>();
  struct Answered {
    // Set after answer is stored, so a reader that sees given as true also sees the whole answer.
    std::atomic<bool> given{false};
    platform::Answer answer;
  };
  auto answered = std::make_shared<Answered>();
  auto main_answered = std::make_shared<Answered>();
  StartupOptions options;
  options.arguments = {"/usr/bin/quorvane"};
  options.roaming_app_data = [root = root_]() -> std::expected<fs::path, std::string> { return root / "config"; };
  options.dispatch = [held](App& app, platform::Invocation& invocation) {
    // Commands other than the test's own go to the real dispatcher, so save_document takes its
    // normal path.
    if (invocation.command != "ask_main") return dispatch_command(app, invocation);
    // A task that needs the main thread only once the loop has ended.
    app.runtime.spawn([&app, held, responder = invocation.responder] {
      {
        std::unique_lock lock(held->mutex);
        held->changed.wait(lock, [&] { return held->closed; });
      }
      // run_on_main has to be served even after the loop has ended; the answer 7 proves that the
      // closure ran.
      responder.resolve(app.shell.run_on_main([] { return 7; }));
    });
    return true;
  };
  options.build_dialogs = [held](platform::Shell&) { return std::make_unique<HeldDialogs>(held); };
  options.build_shell = [&](const AppContext&) {
    auto shell = std::make_shared<FakeShell>();
    Json document{{"id", "tab-1"},       {"path", nullptr},     {"name", "notes"},    {"markdown", "x"},
                  {"savedMarkdown", ""}, {"encoding", "UTF-8"}, {"lineEnding", "LF"}, {"savedLineEnding", nullptr},
                  {"diskRevision", nullptr}};
    // The page asks for Save As; the loop ends while its dialog is open.
    shell->post_invocation("main", "save_document", {{"document", document}, {"saveAs", true}},
                           [answered](platform::Answer answer) {
                             answered->answer = std::move(answer);
                             answered->given = true;
                           });
    shell->post_invocation("main", "ask_main", Json::object(), [main_answered](platform::Answer answer) {
      main_answered->answer = std::move(answer);
      main_answered->given = true;
    });
    // Queued after both invocations. It holds the main thread until the save dialog is open, so
    // the loop cannot end earlier; placed ahead of the save it would block the thread that has to
    // start that save.
    shell->post_to_main([held] {
      std::unique_lock lock(held->mutex);
      held->changed.wait(lock, [&] { return held->open; });
    });
    return shell;
  };
  platform::TaskRuntime runtime(1, 1);
  EXPECT_EQ(run(runtime, embedded_asset_table(), std::move(options)), 0);
  EXPECT_TRUE(answered->given) << "run() ended with the save still running";
  // given is tested before answer is read: while it is false, the worker may still be about to
  // write the answer.
  if (!answered->given) {
    // A second HeldDialogs works because close() touches just the shared State. The join then
    // waits for the worker before the locals go out of scope.
    HeldDialogs(held).close();  // let the stranded worker go so that the test can end
    runtime.join();
    return;
  }
  EXPECT_TRUE(answered->answer.ok) << answered->answer.error;
  EXPECT_EQ(answered->answer.json_text(), "null");  // the closed dialog counts as cancelled
  ASSERT_TRUE(main_answered->given);
  EXPECT_EQ(main_answered->answer.json_text(), "7");
}

}  // namespace
}  // namespace quorvane
