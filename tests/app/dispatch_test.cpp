/*
 * Tests the way from a page's command to its answer: lookup by name, reading of arguments and
 * host-supplied values, the handler, and one reply through the responder. Host wires a fake shell
 * to dispatch_command over its own copy of the command table, so a test can swap handlers for
 * stubs that count calls or record threads. Most tests send commands through shell.invoke and look
 * at the answer; some send raw message text where key order or broken text matters, and others
 * call dispatch_command directly to see its return value and timing. State must be managed before
 * a command that needs it is invoked, which one test leaves out on purpose.
 */
#include "app/dispatch.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "app/app.hpp"
#include "app/app_config.hpp"
#include "windows/pending_launch_files.hpp"
#include "core/records_json.hpp"
#include "platform/task_runtime.hpp"
#include "storage/store.hpp"
#include "support/fake_shell.hpp"
#include "support/temp_folder.hpp"
#include "window_chrome/tab_preview_state.hpp"
#include "windows/hub.hpp"

namespace quorvane {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// An application on the fake shell whose command handler dispatches over
// `table` (a copy of the real table, so that tests can swap handlers).
struct Host {
  // Members are built in declaration order: assets feeds context, and app takes shell, runtime and
  // context, so app has to come after them.
  testing::FakeShell shell;
  platform::TaskRuntime runtime{2, 4};
  AssetTableRecord assets{};
  AppContext context{{}, {}, std::nullopt, EmbeddedAssets(assets), {}};
  App app{shell, runtime, context, {}};
  std::vector<CommandEntry> table = command_table();

  Host() {
    // The handler reaches table through this, so replacements made later take effect on the next
    // invocation. It also ties the handler to this object's address: a Host must not be copied or
    // moved.
    shell.set_command_handler([this](platform::Invocation& inv) { return dispatch_command(app, inv, table); });
  }
  // The destructor body runs before any member is destroyed, so the runtime is joined while app,
  // shell and table still exist for its tasks.
  ~Host() { runtime.join(); }

  // Registers the store, hub, preview state and launch files that commands ask for. Tests declare
  // the folder before the host, so the host is destroyed first.
  void manage_everything(const std::filesystem::path& folder) {
    auto store = open_store(folder / "quorvane.sqlite");
    ASSERT_TRUE(store) << store.error();
    app.state.manage(*store);
    app.state.manage(std::make_shared<Hub>(initial_hub_state()));
    app.state.manage(std::make_shared<TabPreviewState>());
    app.state.manage(std::make_shared<PendingLaunchFiles>());
  }

  // A name that matches no entry changes nothing and reports nothing. The move is sound because
  // names are unique in the table, which the first test checks.
  void replace(std::string_view name, CommandHandler handler) {
    for (auto& entry : table)
      if (entry.name == name) entry.handler = std::move(handler);
  }
  // Each entry gets a copy of the handler, but what a lambda captured by reference stays shared,
  // so one counter serves the whole table.
  void replace_all(const CommandHandler& handler) {
    for (auto& entry : table) entry.handler = handler;
  }
};

using TempFolder = testing::TempFolder;

// Arguments that every reader of the command accepts.
Json valid_args(const CommandEntry& entry) {
  // Starts as an object, so a command without page arguments gets {} and not null.
  Json args = Json::object();
  for (const auto& param : entry.params) {
    Json value;
    switch (param.kind) {
      case ParamKind::text:
        value = "x";
        break;
      case ParamKind::text_list:
        // nlohmann's braces make a list here: the result is the array ["a"], not the string "a".
        value = {"a"};
        break;
      case ParamKind::tab_infos:
        value = Json::parse(R"([{"id":"a","name":"A"}])");
        break;
      case ParamKind::session:
      case ParamKind::checkpoint_session:
        value = Json::parse(R"({"documents":[],"activeId":""})");
        break;
      case ParamKind::document:
        value = Json::parse(
            R"({"id":"a","name":"n","markdown":"","savedMarkdown":"","encoding":"UTF-8","lineEnding":"LF"})");
        break;
      case ParamKind::unsigned_integer:
        value = 3;
        break;
      case ParamKind::boolean:
        value = true;
        break;
      case ParamKind::optional_point:
        value = {10, 20};
        break;
      case ParamKind::any_json:
        // A braced list whose elements are pairs starting with a string becomes an object, so this
        // is {"k":1}, while {10, 20} above stays an array.
        value = {{"k", 1}};
        break;
      default:
        // Skips the assignment below, so the key is absent rather than null. The
        // malformed-argument test relies on that absence to pass over such parameters.
        continue;  // host-supplied, or optional and left out
    }
    args[std::string(param.key)] = value;
  }
  return args;
}

TEST(DispatchTable, FortyOneCommandsTwelveOfThemTasks) {
  const auto& table = command_table();
  // Sets drop duplicates, so comparing names.size() with the table size shows that no name occurs
  // twice.
  std::set<std::string_view> names, tasks;
  for (const auto& entry : table) {
    names.insert(entry.name);
    // Whatever does not run inside dispatch counts as a task, so a new command of that sort must
    // be added to the expected set below.
    if (entry.runs != Runs::in_dispatch) tasks.insert(entry.name);
  }
  EXPECT_EQ(table.size(), 41u);
  EXPECT_EQ(names.size(), 41u);
  EXPECT_EQ(tasks, (std::set<std::string_view>{"new_window", "start_tab_preview", "show_system_menu", "save_document",
                                               "open_documents", "spelling_check", "spelling_suggest",
                                               "spelling_languages", "transfer_tabs", "save_window_documents",
                                               "read_rich_clipboard",
                                               // Reads and copies up to 32 MB a tab: never on the main thread.
                                               "prepare_notepad_import"}));
}

TEST(Dispatch, EveryCommandReadsValidArgumentsAndAnswersOnce) {
  TempFolder folder;
  Host host;
  host.manage_everything(folder.path());
  // The real handlers run here, both inline and as tasks.
  for (const auto& entry : host.table) {
    auto result = host.shell.invoke("main", std::string(entry.name), valid_args(entry));
    EXPECT_TRUE(result.handled) << entry.name;
    EXPECT_EQ(result.answers, 1) << entry.name;
    // A handler may fail on made-up values such as the text "x". What is ruled out is a failure to
    // read the arguments or to find managed state.
    if (!result.answer.ok) {
      EXPECT_FALSE(result.answer.error.starts_with("invalid args")) << result.answer.error;
      EXPECT_FALSE(result.answer.error.starts_with("state not managed")) << result.answer.error;
    }
  }
}

TEST(Dispatch, ArgumentFailuresAnswerBeforeAnyWork) {
  TempFolder folder;
  Host host;
  host.manage_everything(folder.path());
  int worked = 0;
  // The stub stands in for the work of each command. It returns JSON text, so "null" is a
  // well-formed answer.
  host.replace_all([&](CommandCall&) -> CommandResult {
    ++worked;
    return "null";
  });
  Json session = Json::parse(R"({"documents":[],"activeId":""})");
  struct Case {
    const char* command;
    Json args;
    const char* error;  // nullptr: the arguments are fine
  };
  // Rows with an error show that a bad argument stops the call before the handler. Rows with
  // nullptr show what is tolerated: an unknown extra key, optional keys left out of transfer_tabs
  // and answer_transfer, and an array payload for spelling_languages, which reads no key from it.
  const Case cases[] = {
      {"open_recent", Json::object(),
       "invalid args `path` for command `open_recent`: command open_recent missing required key path"},
      {"open_recent", {{"path", "a.md"}, {"x", 1}}, nullptr},
      {"checkpoint_session",
       {{"session", session}, {"epoch", -1}},
       "invalid args `epoch` for command `checkpoint_session`: invalid value: integer `-1`, expected u64"},
      {"checkpoint_session",
       {{"session", session}, {"epoch", 2.5}},
       "invalid args `epoch` for command `checkpoint_session`: invalid type: floating point `2.5`, expected u64"},
      {"checkpoint_session",
       {{"session", nullptr}, {"epoch", 3}},
       "invalid args `session` for command `checkpoint_session`: invalid type: null, expected struct Session"},
      {"checkpoint_session", {{"session", session}, {"epoch", 3}}, nullptr},
      {"transfer_tabs",
       {{"target", nullptr},
        {"ids", {"a"}},
        {"before", nullptr},
        {"session", session},
        {"epoch", 1},
        {"position", {10}}},
       "invalid args `position` for command `transfer_tabs`: invalid length 1, expected a tuple of size 2"},
      {"transfer_tabs",
       {{"target", nullptr},
        {"ids", {"a"}},
        {"before", nullptr},
        {"session", session},
        {"epoch", 1},
        {"position", {10, 20, 30}}},
       "invalid args `position` for command `transfer_tabs`: invalid length 3, expected fewer elements in array"},
      {"transfer_tabs", {{"ids", {"a"}}, {"session", session}, {"epoch", 1}}, nullptr},
      {"save_document",
       {{"document", nullptr}, {"saveAs", false}},
       "invalid args `document` for command `save_document`: invalid type: null, expected struct Document"},
      {"answer_transfer", {{"token", 1}}, nullptr},
      {"spelling_languages", Json::array(), nullptr},
  };
  for (const auto& c : cases) {
    // The stub counts through a reference, so the counter is reset to judge each case alone.
    worked = 0;
    auto result = host.shell.invoke("main", c.command, c.args);
    ASSERT_EQ(result.answers, 1) << c.command;
    if (c.error) {
      EXPECT_FALSE(result.answer.ok);
      EXPECT_EQ(result.answer.error, c.error);
      EXPECT_EQ(worked, 0) << c.command;
    } else {
      EXPECT_TRUE(result.answer.ok) << c.command << ": " << result.answer.error;
      // Exactly one run: the handler is neither skipped nor repeated once the arguments are read.
      EXPECT_EQ(worked, 1) << c.command;
    }
  }
}

// A record with two faults names the one its text holds first, at every depth
// and for every record argument; the keys here are out of sorted order.
TEST(Dispatch, ARecordArgumentNamesTheFirstFaultOfItsText) {
  TempFolder folder;
  Host host;
  host.manage_everything(folder.path());
  int worked = 0;
  host.replace_all([&](CommandCall&) -> CommandResult {
    ++worked;
    return "null";
  });
  // Both fields are wrong, and documents comes first, so the expected error speaks of integer 7
  // and a sequence, not of activeId's 5.
  const std::string two_faults = R"({"documents":7,"activeId":5})";
  const std::string string_5 = "invalid type: integer `5`, expected a string";
  struct Case {
    const char* command;
    std::string payload;
    std::string error;
  };
  // In {"path":5,"id":7} the text order blames path and its 5; sorted keys would put id first and
  // blame 7. With a second "path":null the value of path becomes valid, which leaves id's 7 as the
  // fault. In the layout row y precedes x, so "a" is named and not "b".
  const Case cases[] = {
      {"save_document", R"({"saveAs":false,"document":{"path":5,"id":7}})",
       "invalid args `document` for command `save_document`: " + string_5},
      // The last of two equal keys is the value, and the first one its place.
      {"save_document", R"({"saveAs":false,"document":{"path":5,"id":7,"path":null}})",
       "invalid args `document` for command `save_document`: invalid type: integer `7`, expected a string"},
      {"checkpoint_session", R"({"session":)" + two_faults + R"(,"epoch":1})",
       "invalid args `session` for command `checkpoint_session`: invalid type: integer `7`, expected a sequence"},
      {"begin_window_close", R"({"epoch":1,"session":{"documents":[{"path":5,"id":7}],"activeId":""}})",
       "invalid args `session` for command `begin_window_close`: " + string_5},
      {"checkpoint_session", R"({"epoch":1,"session":{"documents":[],"activeId":"","layout":{"y":"a","x":"b"}}})",
       "invalid args `session` for command `checkpoint_session`: invalid type: string \"a\", expected i32"},
      {"transfer_tabs", R"({"ids":["a"],"session":)" + two_faults + R"(,"epoch":1})",
       "invalid args `session` for command `transfer_tabs`: invalid type: integer `7`, expected a sequence"},
      {"answer_transfer", R"({"token":1,"session":)" + two_faults + "}",
       "invalid args `session` for command `answer_transfer`: invalid type: integer `7`, expected a sequence"},
      {"update_window_tabs", R"({"activeId":"a","tabs":[{"id":"a","name":"A"},{"name":5,"id":7}]})",
       "invalid args `tabs` for command `update_window_tabs`: " + string_5},
  };
  for (const auto& c : cases) {
    worked = 0;
    // The message is assembled as text because a Json object would sort its keys and lose the
    // order under test.
    auto result = host.shell.send_message("main", R"({"cmd":")" + std::string(c.command) + R"(","payload":)" +
                                                      c.payload + "}");
    ASSERT_EQ(result.answers, 1) << c.payload;
    EXPECT_EQ(result.answer.error, c.error) << c.payload;
    EXPECT_EQ(worked, 0) << c.payload;
  }
}

TEST(Dispatch, HostSuppliedValues) {
  Host host;  // nothing managed
  // Builds the expected refusal from the field name and the command, so each check below pins
  // which value was missed.
  auto not_managed = [](const char* key, const char* command) {
    return std::string("state not managed for field `") + key + "` on command `" + command +
           "`. You must call `.manage()` before using this command";
  };
  // Parameters are taken in order: the hub is missed before the bad epoch is seen.
  EXPECT_EQ(host.shell.invoke("main", "checkpoint_session", {{"epoch", -1}}).answer.error,
            not_managed("hub", "checkpoint_session"));
  EXPECT_EQ(host.shell.invoke("main", "recent_files").answer.error, not_managed("store", "recent_files"));
  EXPECT_EQ(host.shell.invoke("main", "take_launch_files").answer.error, not_managed("pending", "take_launch_files"));
  EXPECT_EQ(host.shell.invoke("main", "start_tab_preview", {{"title", "t"}, {"dark", false}}).answer.error,
            not_managed("state", "start_tab_preview"));
  // An empty label names no window, so the command is refused.
  EXPECT_EQ(host.shell.invoke("", "reveal_window").answer.error, "current webview is not a WebviewWindow");

  // The caller is the window the invocation came from, never an argument.
  host.replace("reveal_window", [](CommandCall& call) -> CommandResult { return Json(call.window).dump(); });
  auto result = host.shell.invoke("quorvane-3", "reveal_window", {{"window", "main"}});
  EXPECT_EQ(result.answer.value, "quorvane-3");
}

TEST(Dispatch, UnknownNamesAreNotHandledAndNotAnswered) {
  Host host;
  // Near misses: different case, a shortened name, a trailing underscore, the empty name and a
  // trailing space. Lookup is by exact match.
  for (const char* name : {"Open_Recent", "spelling", "request_close_all_tabs_", "", "open_recent "}) {
    int answers = 0;
    platform::Invocation invocation;
    invocation.command = name;
    invocation.window_label = "main";
    invocation.responder = platform::Responder([&](platform::Answer) { ++answers; });
    // Calls the dispatcher directly, with its default table, because the shell adds its own reply
    // for an unhandled command. A false return must leave the responder unused, or the page could
    // be answered twice.
    EXPECT_FALSE(dispatch_command(host.app, invocation)) << name;
    EXPECT_EQ(answers, 0) << name;
  }
  auto result = host.shell.invoke("main", "Open_Recent");
  EXPECT_FALSE(result.handled);
  // This text comes from the shell's side, after the dispatcher has declined the name.
  EXPECT_EQ(result.answer.error, "Command Open_Recent not found");
}

TEST(Dispatch, AThrowingHandlerStillAnswersOnceWithAFailure) {
  TempFolder folder;
  Host host;
  host.manage_everything(folder.path());
  // The exception's text is appended to the answer after the command name. Going through the whole
  // table covers commands run in dispatch as well as those run as tasks, where an exception must
  // not escape the worker thread.
  host.replace_all([](CommandCall&) -> CommandResult { throw std::runtime_error("boom"); });
  for (const auto& entry : host.table) {
    auto result = host.shell.invoke("main", std::string(entry.name), valid_args(entry));
    EXPECT_EQ(result.answers, 1) << entry.name;
    EXPECT_EQ(result.answer.error, std::string(entry.name) + " failed unexpectedly: boom");
  }
  // An int carries no message, so the answer ends after "unexpectedly." The names that follow mix
  // one inline command with two tasks.
  host.replace_all([](CommandCall&) -> CommandResult { throw 7; });
  for (const char* name : {"cancel_exit", "new_window", "spelling_languages"}) {
    auto result = host.shell.invoke("main", name);
    EXPECT_EQ(result.answers, 1) << name;
    EXPECT_EQ(result.answer.error, std::string(name) + " failed unexpectedly.");
  }
  // A handler that asks for an argument its command does not have is a fault of the same kind.
  host.replace("cancel_exit", [](CommandCall& call) -> CommandResult { return call.text("label"); });
  // Checks that one answer arrives and leaves its wording open.
  EXPECT_EQ(host.shell.invoke("main", "cancel_exit").answers, 1);
}

TEST(Dispatch, InlineCommandsAnswerBeforeReturningOnTheCallingThread) {
  TempFolder folder;
  Host host;
  host.manage_everything(folder.path());
  std::mutex m;
  std::map<std::string, std::thread::id> ran_on;
  host.replace_all([&](CommandCall& call) -> CommandResult {
    // Task commands run this stub on a runtime thread, so the map is guarded.
    std::lock_guard lock(m);
    ran_on[call.command] = std::this_thread::get_id();
    std::string out;
    // The name holds a quote, a slash and a non-ASCII letter: the quote must be escaped in the
    // answer, and the other two must pass unchanged.
    serialize_tab_info(out, TabInfo{call.command, "\"/é"});
    return out;
  });

  std::optional<platform::Answer> answer;
  platform::Invocation invocation;
  invocation.command = "cancel_exit";
  invocation.window_label = "main";
  // Stores the answer with no waiting or signalling. If an inline command were answered later, the
  // optional would still be empty at the check after dispatch.
  invocation.responder = platform::Responder([&](platform::Answer a) { answer = std::move(a); });
  ASSERT_TRUE(dispatch_command(host.app, invocation, host.table));
  ASSERT_TRUE(answer.has_value());
  // The record's own text reaches the page, keys in record order.
  EXPECT_EQ(answer->json_text(), R"({"id":"cancel_exit","name":"\"/é"})");
  // The stub ran on this same thread before dispatch returned, so the map is read here without the
  // lock.
  EXPECT_EQ(ran_on["cancel_exit"], std::this_thread::get_id());

  for (const char* name : {"new_window", "spelling_languages"}) {
    auto result = host.shell.invoke("main", name);
    ASSERT_TRUE(result.answer.ok) << result.answer.error;
    EXPECT_EQ(result.answer.value["id"], name);
    // These entries were written on another thread, so the lock is taken for the read.
    std::lock_guard lock(m);
    EXPECT_NE(ran_on[name], std::this_thread::get_id()) << name;
  }
}

TEST(Dispatch, TwoSavesFromTwoWindowsRunAtTheSameTime) {
  TempFolder folder;
  Host host;
  host.manage_everything(folder.path());
  std::mutex m;
  std::condition_variable cv;
  int inside = 0;
  // Each save waits until the other has started too; run one after the other, both would time out.
  host.replace("save_document", [&](CommandCall& call) -> CommandResult {
    // wait_for releases this lock while it waits, which lets the second save enter and raise the
    // count. The count is not lowered again, so both waiters find it at 2.
    std::unique_lock lock(m);
    ++inside;
    cv.notify_all();
    // A save left by itself gives up after 30 seconds and answers with a failure, so the test ends
    // instead of hanging.
    if (!cv.wait_for(lock, 30s, [&] { return inside == 2; })) return std::unexpected(std::string("alone"));
    return Json(call.window).dump();
  });
  Json args = {{"document", Json::parse(R"({"id":"a","name":"n","markdown":"","savedMarkdown":"","encoding":"UTF-8",
                                             "lineEnding":"LF"})")},
               {"saveAs", false}};
  // Both entries exist before any call starts. The responders below keep references to the
  // elements, so this vector must not grow afterwards.
  std::vector<std::pair<std::string, std::optional<platform::Answer>>> calls{{"main", {}}, {"quorvane-2", {}}};
  std::mutex answered_m;
  std::condition_variable answered_cv;
  for (auto& [label, answer] : calls) {
    platform::Invocation invocation;
    invocation.command = "save_document";
    invocation.window_label = label;
    invocation.arguments = args;
    invocation.responder = platform::Responder([&answer, &answered_m, &answered_cv](platform::Answer a) {
      std::lock_guard lock(answered_m);
      answer = std::move(a);
      answered_cv.notify_all();
    });
    // Must return without waiting for the handler; otherwise the first save would block this loop
    // before the second was sent.
    ASSERT_TRUE(dispatch_command(host.app, invocation, host.table));
  }
  std::unique_lock lock(answered_m);
  // The limit is longer than the 30 seconds inside the stub, so a save that ran alone is reported
  // through its own answer and not as a timeout here.
  ASSERT_TRUE(answered_cv.wait_for(lock, 60s, [&] { return calls[0].second && calls[1].second; }));
  for (auto& [label, answer] : calls) {
    EXPECT_TRUE(answer->ok) << answer->error;
    EXPECT_EQ(answer->parsed(), label);  // each page gets its own answer
  }
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

// Values no reader of the kind accepts: other types, deep nesting, huge texts, NUL.
std::vector<Json> malformed_values(ParamKind kind) {
  // Builds 500 further arrays around an empty one, moving the inner value each round so that it is
  // not copied.
  Json deep = Json::array();
  for (int i = 0; i < 500; ++i) deep = Json::array({std::move(deep)});
  const std::string huge(1'000'000, 'x');
  // These fail for each kind that is tested. Even where an array is expected, the nested one holds
  // an array in place of a string, record or session, and as a point its length is 1, not 2.
  std::vector<Json> values{deep, Json::object({{"k", Json::array({1, nullptr})}}), 1.5, -7, true};
  // A long string is a valid text, so it is left out for that kind and offered inside an array
  // instead.
  if (kind != ParamKind::text) values.push_back(huge);
  // The literal is split so that \0 and 2 are not read as one octal escape, and the length of 3
  // keeps the NUL inside the string.
  if (kind != ParamKind::text) values.push_back(std::string("1\0" "2", 3));
  if (kind == ParamKind::text) values.push_back(Json::array({huge}));
  // True is what a boolean reader wants, so it is taken out for that kind.
  if (kind == ParamKind::boolean) std::erase(values, Json(true));
  // This is 2 to the power 64, one more than the largest u64, held as floating point.
  if (kind == ParamKind::unsigned_integer) values.push_back(18446744073709551616.0);
  return values;
}

// JSON strings, as written in a message, whose text is no Unicode, or that
// hold a raw NUL; and the refusal of each.
std::vector<std::pair<std::string, std::string>> bad_texts() {
  using namespace std::string_literals;
  const std::string not_unicode = platform::kNotUnicode;
  // In order: a high surrogate alone, a low one alone, a pair in the wrong order, a byte that
  // UTF-8 does not use, and a surrogate encoded as three bytes. The last holds a raw NUL, which
  // JSON does not allow in a string, so it breaks the message itself and has a different refusal.
  // The s suffix keeps the text after that NUL.
  return {{R"("a\ud800.md")", not_unicode},       {R"("\udc00")", not_unicode},
          {R"("\ude00\ud83d")", not_unicode},    {"\"a\xFF.md\"", not_unicode},
          {"\"\xED\xA0\x80\"", not_unicode},  {"\"a\0b\""s, platform::kNotAnInvocation}};
}

TEST(Dispatch, EveryCommandRefusesMalformedArgumentsBeforeAnyWork) {
  TempFolder folder;
  Host host;
  host.manage_everything(folder.path());
  int worked = 0;
  host.replace_all([&](CommandCall&) -> CommandResult {
    ++worked;
    return "null";
  });
  int cases = 0;
  for (const auto& entry : host.table) {
    const Json valid = valid_args(entry);
    for (const auto& param : entry.params) {
      const std::string key(param.key);
      // Skips parameters that valid_args left out and those that take any JSON, since nothing can
      // be malformed for them.
      if (!valid.contains(key) || param.kind == ParamKind::any_json) continue;
      const std::string prefix = "invalid args `" + key + "` for command `" + std::string(entry.name) + "`: ";
      std::vector<Json> variants;
      // A point may be absent, so a missing key is a fault for the other kinds alone.
      if (param.kind != ParamKind::optional_point) {
        Json missing = valid;
        missing.erase(key);
        variants.push_back(std::move(missing));
      }
      for (auto& bad : malformed_values(param.kind)) {
        if (param.kind == ParamKind::optional_point && bad.is_null()) continue;
        // One key is changed and the rest stay valid, so the error must carry the prefix for this
        // key and no other.
        Json args = valid;
        args[key] = std::move(bad);
        variants.push_back(std::move(args));
      }
      for (const auto& args : variants) {
        worked = 0;
        auto result = host.shell.invoke("main", std::string(entry.name), args);
        ++cases;
        ASSERT_EQ(result.answers, 1) << entry.name << " " << key;
        // Printed text is cut short because some arguments hold a million characters.
        EXPECT_FALSE(result.answer.ok) << entry.name << " " << key << " " << args.dump().substr(0, 80);
        EXPECT_TRUE(result.answer.error.starts_with(prefix)) << result.answer.error.substr(0, 200);
        EXPECT_EQ(worked, 0) << entry.name << " " << key;
      }
      // Text that is no Unicode reaches the host only inside the page's message
      // text, which is refused whole before any argument is read.
      Json marked = valid;
      // Marks the place to splice. The bad text cannot go through Json, because dump() throws on
      // invalid UTF-8 and would escape a backslash or NUL.
      marked[key] = "@bad@";
      const std::string message = Json{{"cmd", entry.name}, {"payload", marked}}.dump();
      const std::size_t at = message.find("\"@bad@\"");
      ASSERT_NE(at, std::string::npos);
      for (const auto& [bad, refusal] : bad_texts()) {
        worked = 0;
        // The marker takes 7 characters with its two quotes, and the bad texts bring their own
        // quotes.
        const std::string text = message.substr(0, at) + bad + message.substr(at + 7);
        auto result = host.shell.send_message("main", text);
        ++cases;
        ASSERT_EQ(result.answers, 1) << text;
        EXPECT_FALSE(result.answer.ok) << text;
        // Compared whole, without the argument prefix: the refusal comes before the command's keys
        // are looked at.
        EXPECT_EQ(result.answer.error, refusal) << text;
        EXPECT_EQ(worked, 0) << text;
      }
    }
  }
  // Guards against passing with no cases at all, should the table be empty or the skips drop
  // everything.
  EXPECT_GT(cases, 0);
}

}  // namespace
}  // namespace quorvane
