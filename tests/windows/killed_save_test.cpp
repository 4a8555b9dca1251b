// A save killed at each moment of its commit, in a child process, and the next
// start of the program on the same store and folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "app/app.hpp"
#include "app/app_config.hpp"
#include "app/dispatch.hpp"
#include "app/embedded_assets.hpp"
#include "app/startup.hpp"
#include "core/records_json.hpp"
#include "platform/files.hpp"
#include "storage/document_file.hpp"
#include "support/fake_shell.hpp"
#include "support/scripted_dialogs.hpp"
#include "support/temp_folder.hpp"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using platform::CommitStep;
using testing::read_bytes;
using testing::write_bytes;

// Compared with the whole error answer, so it must match the program's message word for word.
constexpr const char* kChangedOutside =
    "This file changed outside Quorvane. Use Save As to save your work separately without overwriting those "
    "changes.";
// Someone else's file of our own naming pattern, in the same folder.
constexpr const char* kForeignTemporary = ".quorvane-AbCdEf012345.tmp";

// Built on first use and kept until the process ends, so it outlives each Start whose app uses it.
const AppContext& shared_context() {
  static const AppContext context = build_app_context(embedded_asset_table(), product_version());
  return context;
}

// One start of the program over the home's store: set up as the real start-up
// does, on the fake shell, with "main" open.
struct Start {
  testing::FakeShell shell;
  platform::TaskRuntime runtime{2, 4};
  testing::ScriptedDialogs dialogs;
  App app{shell, runtime, shared_context(), {}, &dialogs};

  explicit Start(const fs::path& home) {
    shell.add_window("main");
    SetupEnvironment environment;
    // Only the program's own path, so this start has no files to open from its arguments.
    environment.arguments = {"/usr/bin/quorvane"};
    // The configuration folder hangs off home, which is how a second Start on the same home finds
    // what the first one stored. The path is captured by value, so the function does not depend on
    // the constructor's argument.
    environment.roaming_app_data = [home]() -> std::expected<fs::path, std::string> { return home / "config"; };
    environment.working_folder = []() -> std::expected<std::string, std::string> { return std::string("/"); };
    // Leftovers of a killed save are dealt with in here: the test inspects the folder right after
    // construction, before it sends a command.
    if (auto done = setup_app(app, environment); !done) throw std::runtime_error(done.error());
    shell.set_command_handler([this](platform::Invocation& inv) { return dispatch_command(app, inv); });
  }
  ~Start() { runtime.join(); }

  platform::Answer call(const std::string& command, Json args = Json::object()) {
    return shell.invoke("main", command, std::move(args)).answer;
  }
};

Json document_json(const Document& document) {
  std::string out;
  serialize_document(out, document);
  return Json::parse(out);
}

// Epoch 0 serves for the checkpoint at opening and for the later one, as both come from the same
// first run.
Json checkpoint_args(const Json& document) {
  return {{"session", {{"documents", Json::array({document})}, {"activeId", document["id"]}, {"layout", nullptr}}},
          {"epoch", 0}};
}

// With saveAs false the save goes to the document's own file.
Json save_args(const Json& document) { return {{"document", document}, {"saveAs", false}}; }

// The probe runs on the save's thread; the child's main thread acts while it waits.
struct Pause {
  std::mutex m;
  std::condition_variable cv;
  // Set by the probe, while released is set by the child's main thread. Both are read and written
  // under m, so neither side can miss a change made before it began to wait.
  bool reached = false;
  bool released = false;
};
// A probe receives only the commit step, so it finds its pause through this pointer. Set it before
// installing the probe.
Pause* pause_at_named = nullptr;

// Strikes when the new copy has its hidden name in the folder but has not yet been renamed over
// the file. SIGKILL cannot be caught, so no destructor or cleanup runs in the child.
void kill_at_named(CommitStep step) {
  if (step == CommitStep::named) ::raise(SIGKILL);
}
// Strikes after the rename: the file already has the new text, but the save command never gets to
// finish.
void kill_when_done(CommitStep step) {
  if (step == CommitStep::done) ::raise(SIGKILL);
}
// Holds the save at its first step other than done until the main thread releases it. Since
// released stays true, later steps pass straight through, and done then kills the process.
void wait_at_named_then_kill_when_done(CommitStep step) {
  if (step == CommitStep::done) ::raise(SIGKILL);
  std::unique_lock lock(pause_at_named->m);
  pause_at_named->reached = true;
  pause_at_named->cv.notify_all();
  pause_at_named->cv.wait(lock, [] { return pause_at_named->released; });
}

enum class Moment { named, done, checkpoint_at_named_then_done };

// In a child: a first run that restores, checkpoints the file's document as
// opened and saves `saved_text` over it, killed at `moment`. Answers how the
// child ended: true when the kill stopped it.
bool run_killed_save(const fs::path& home, const std::string& file, Moment moment, const std::string& saved_text,
                     const std::string& later_text) {
  // Empties the output buffers first, or the child would inherit pending text and could print it a
  // second time.
  std::fflush(nullptr);
  // Only the forking thread exists in the child, so the child builds its own Start, with its
  // worker threads, after the fork.
  const pid_t child = ::fork();
  if (child == 0) {
    Start start(home);
    // Each failing step has its own exit code, which the parent reports. _exit also keeps the
    // child from running the parent's test clean-up.
    if (!start.call("restore_session").ok) ::_exit(3);
    auto opened = read_document(file);
    if (!opened) ::_exit(4);
    opened->id = "tab-1";
    Json document = document_json(*opened);
    // Stores the text as opened, before the edit. If the next start shows the new text as saved,
    // it must have recognised the killed save's write.
    if (!start.call("checkpoint_session", checkpoint_args(document)).ok) ::_exit(5);
    document["markdown"] = saved_text;
    switch (moment) {
      case Moment::named:
        platform::set_commit_probe(kill_at_named);
        break;
      case Moment::done:
        platform::set_commit_probe(kill_when_done);
        break;
      case Moment::checkpoint_at_named_then_done: {
        // Static, because the save's thread may use it until the process dies.
        static Pause pause;
        pause_at_named = &pause;
        platform::set_commit_probe(wait_at_named_then_kill_when_done);
        // Starts the save without waiting for its answer, leaving this thread free to send a
        // checkpoint in the meantime.
        auto save = start.shell.start("main", "save_document", save_args(document));
        {
          std::unique_lock lock(pause.m);
          // The predicate covers a probe that arrived before this wait began.
          pause.cv.wait(lock, [&] { return pause.reached; });
        }
        // The page typed on while the save ran and its checkpoint came first.
        Json later = document;
        later["markdown"] = later_text;
        // The save's thread is still held in the probe here, so this text reaches the store before
        // the file is renamed.
        if (!start.call("checkpoint_session", checkpoint_args(later)).ok) ::_exit(6);
        {
          std::lock_guard lock(pause.m);
          pause.released = true;
        }
        pause.cv.notify_all();
        // The kill is expected during this wait; getting past it means the done step never struck.
        start.shell.wait(save);
        ::_exit(7);
      }
    }
    start.call("save_document", save_args(document));
    ::_exit(8);  // the save ran to its end
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  // Ending by another signal, such as a crash, counts as a failure too, and is reported as -1
  // because there is no exit code then.
  if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
    ADD_FAILURE() << "the first run ended before the kill: " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return false;
  }
  return true;
}

struct KilledSaveCase {
  // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
  // underscores.
  const char* name;
  Moment moment;
  // The outside write happens after the kill and before the next start.
  bool changed_by_someone_else;
  // What the next start shows.
  const char* file;
  // The text the restored tab shows. It differs from saved_markdown when unsaved typing survived
  // the kill.
  const char* markdown;
  const char* saved_markdown;
  bool next_save_refused;
};

// GoogleTest finds this by its name and uses it to print the case instead of its raw bytes.
void PrintTo(const KilledSaveCase& c, std::ostream* out) { *out << c.name; }

class KilledSave : public ::testing::TestWithParam<KilledSaveCase> {};

TEST_P(KilledSave, TheNextStartKnowsItsOwnWriteAndKeepsTheFolderClean) {
  const KilledSaveCase& c = GetParam();
  testing::TempFolder home("quorvane-killed-save");
  fs::create_directories(home.path() / "documents");
  const std::string file = (home.path() / "documents" / "notes.md").string();
  write_bytes(file, "old\n");
  // Matches the pattern of the program's own hidden copies, so a clean-up that went by name alone
  // would delete it.
  write_bytes(home.path() / "documents" / kForeignTemporary, "not ours");

  ASSERT_TRUE(run_killed_save(home.path(), file, c.moment, "new", "new and more"));
  if (c.moment == Moment::named) {
    int hidden = 0;
    for (const auto& entry : fs::directory_iterator(home.path() / "documents"))
      hidden += platform::is_hidden_temporary_name(entry.path().filename().string()) ? 1 : 0;
    // Two are the foreign file and the copy left by the kill. Without the second, the clean-folder
    // check below would pass with nothing to clean.
    ASSERT_EQ(hidden, 2) << "the kill left no hidden copy to clean up";
  }
  if (c.changed_by_someone_else) write_bytes(file, "theirs\n");

  Start next(home.path());
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(home.path() / "documents"))
    names.push_back(entry.path().filename().string());
  // Directory order is unspecified. Sorted, the foreign file comes first because '.' is below 'n'.
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{kForeignTemporary, "notes.md"}));
  EXPECT_EQ(read_bytes(home.path() / "documents" / kForeignTemporary), "not ours");
  EXPECT_EQ(read_bytes(file), c.file);

  auto restored = next.call("restore_session");
  ASSERT_TRUE(restored.ok) << restored.error;
  Json document = restored.value["session"]["documents"][0];
  EXPECT_EQ(document["markdown"], c.markdown);
  EXPECT_EQ(document["savedMarkdown"], c.saved_markdown);

  // Whether this save is accepted shows which file content the program takes to be its own last
  // write.
  document["markdown"] = "after the restart";
  auto saved = next.call("save_document", save_args(document));
  if (c.next_save_refused) {
    EXPECT_EQ(saved.error, kChangedOutside);
    EXPECT_EQ(read_bytes(file), c.file);
  } else {
    EXPECT_TRUE(saved.ok) << saved.error;
    EXPECT_EQ(read_bytes(file), "after the restart");
  }
}

// In the first case the store held "old\n" and the file "new"; the start adopts "new" as its own
// write. With "theirs\n" on disk instead, the tab keeps "old\n" and the next save is refused. A
// kill before the rename leaves "old\n" everywhere and saving still works. In the last case the
// later text "new and more" stays in the tab, while "new" becomes its saved text.
INSTANTIATE_TEST_SUITE_P(
    Moments, KilledSave,
    ::testing::Values(
        KilledSaveCase{"AfterTheRename", Moment::done, false, "new", "new", "new", false},
        KilledSaveCase{"AfterTheRenameThenChangedElsewhere", Moment::done, true, "theirs\n", "old\n", "old\n", true},
        KilledSaveCase{"BetweenNamingAndRename", Moment::named, false, "old\n", "old\n", "old\n", false},
        KilledSaveCase{"AfterTheRenameWithLaterTextStored", Moment::checkpoint_at_named_then_done, false, "new",
                       "new and more", "new", false}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace quorvane
