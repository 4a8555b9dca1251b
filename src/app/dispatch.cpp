#include "app/dispatch.hpp"

#include <exception>
#include <stdexcept>
#include <type_traits>

#include "app/app.hpp"
#include "core/json_write.hpp"
#include "windows/pending_launch_files.hpp"
#include "core/records_json.hpp"
#include "app/commands/notepad_import_commands.hpp"
#include "platform/shell.hpp"
#include "clipboard/rich_clipboard.hpp"
#include "app/commands/spelling_commands.hpp"
#include "app/commands/visibility_commands.hpp"
#include "app/commands/storage_commands.hpp"
#include "storage/store.hpp"
#include "window_chrome/tab_preview_state.hpp"
#include "windows/hub.hpp"
#include "app/commands/hub_commands.hpp"

namespace quorvane {

using Json = nlohmann::json;

// ---- the call a handler sees

namespace {

template <class T>
T& require(const std::shared_ptr<T>& object, std::string_view what) {
  if (!object) throw std::logic_error("the command did not ask for `" + std::string(what) + "`");
  return *object;
}

std::string not_managed(std::string_view key, std::string_view command) {
  return "state not managed for field `" + std::string(key) + "` on command `" + std::string(command) +
         "`. You must call `.manage()` before using this command";
}

// Managed state is looked up by type; the key only names it in the failure.
template <class T>
std::expected<void, std::string> look_up(App& app, std::string_view key, std::string_view command,
                                         std::shared_ptr<T>& slot) {
  slot = app.state.get<T>();
  if (!slot) return std::unexpected(not_managed(key, command));
  return {};
}

template <class T>
std::expected<void, std::string> keep(std::vector<std::pair<std::string_view, ArgValue>>& args, std::string_view key,
                                      ArgRead<T> value) {
  if (!value) return std::unexpected(std::move(value.error()));
  args.emplace_back(key, std::move(*value));
  return {};
}

}  // namespace

Store& CommandCall::store() const { return require(store_, "store"); }
Hub& CommandCall::hub() const { return require(hub_, "hub"); }
TabPreviewState& CommandCall::preview_state() const { return require(state_, "state"); }
PendingLaunchFiles& CommandCall::pending() const { return require(pending_, "pending"); }

std::expected<void, std::string> read_params(CommandCall& call, const std::vector<CommandParam>& params,
                                             const CommandPayload& args) {
  const std::string& command = call.command;
  auto& kept = call.args_;
  for (const auto& param : params) {
    std::expected<void, std::string> step;
    switch (param.kind) {
      case ParamKind::app:
        break;
      case ParamKind::window:
        if (call.window.empty()) step = std::unexpected(std::string("current webview is not a WebviewWindow"));
        break;
      case ParamKind::store:
        step = look_up(call.app, param.key, command, call.store_);
        break;
      case ParamKind::hub:
        step = look_up(call.app, param.key, command, call.hub_);
        break;
      case ParamKind::state:
        step = look_up(call.app, param.key, command, call.state_);
        break;
      case ParamKind::pending:
        step = look_up(call.app, param.key, command, call.pending_);
        break;
      case ParamKind::text:
        step = keep(kept, param.key, text_arg(args, command, param.key));
        break;
      case ParamKind::optional_text:
        step = keep(kept, param.key, optional_text_arg(args, command, param.key));
        break;
      case ParamKind::text_list:
        step = keep(kept, param.key, text_list_arg(args, command, param.key));
        break;
      case ParamKind::tab_infos:
        step = keep(kept, param.key, tab_info_list_arg(args, command, param.key));
        break;
      case ParamKind::session:
        step = keep(kept, param.key, session_arg(args, command, param.key));
        break;
      case ParamKind::optional_session:
        step = keep(kept, param.key, optional_session_arg(args, command, param.key));
        break;
      case ParamKind::document:
        step = keep(kept, param.key, document_arg(args, command, param.key));
        break;
      case ParamKind::unsigned_integer:
        step = keep(kept, param.key, unsigned_arg(args, command, param.key));
        break;
      case ParamKind::boolean:
        step = keep(kept, param.key, bool_arg(args, command, param.key));
        break;
      case ParamKind::optional_point:
        step = keep(kept, param.key, optional_point_arg(args, command, param.key));
        break;
      case ParamKind::any_json:
        step = keep(kept, param.key, json_arg(args, command, param.key));
        break;
    }
    if (!step) return step;
  }
  return {};
}

std::vector<std::string_view> CommandEntry::argument_keys() const {
  std::vector<std::string_view> keys;
  for (const auto& param : params)
    if (!param.host_supplied()) keys.push_back(param.key);
  return keys;
}

// ---- the table

namespace {

using NoResult = std::monostate;

void write_null(std::string& out, const NoResult&) { out += "null"; }
void write_value(std::string& out, const Json& value) { append_json_value(out, value); }
void write_text(std::string& out, const std::string& text) { append_json_string(out, text); }
void write_text_list(std::string& out, const std::vector<std::string>& texts) {
  append_json_array(out, texts, [](std::string& o, const std::string& t) { append_json_string(o, t); });
}
void write_save_answer(std::string& out, const std::optional<DocumentSaveResult>& result) {
  if (result)
    serialize_save_document_result(out, *result);
  else
    out += "null";  // the dialog was cancelled
}

template <class T>
using Work = std::expected<T, std::string> (*)(CommandCall&);
template <class T>
using Writer = void (*)(std::string&, const T&);

// One row: name, where it runs, its parameters (the reader of its arguments),
// its work and the writer of the work's result.
template <class T>
CommandEntry row(std::string_view name, Runs runs, std::vector<CommandParam> params, std::type_identity_t<Work<T>> work,
                 Writer<T> writer) {
  return {name, runs, std::move(params), [work, writer](CommandCall& call) -> CommandResult {
            auto result = work(call);
            if (!result) return std::unexpected(std::move(result.error()));
            std::string out;
            writer(out, *result);
            return out;
          }};
}

// The work of a command whose subsystem is not in this build yet. Its arguments
// are still read, so their failures are the real ones.
template <class T>
std::expected<T, std::string> not_available(CommandCall& call) {
  return std::unexpected(call.command + " is not available yet.");
}

constexpr CommandParam kApp{"app", ParamKind::app};
constexpr CommandParam kWindow{"window", ParamKind::window};
constexpr CommandParam kStore{"store", ParamKind::store};
constexpr CommandParam kHub{"hub", ParamKind::hub};
constexpr CommandParam kState{"state", ParamKind::state};
constexpr CommandParam kPending{"pending", ParamKind::pending};
constexpr CommandParam text(std::string_view key) { return {key, ParamKind::text}; }
constexpr CommandParam optional_text(std::string_view key) { return {key, ParamKind::optional_text}; }
constexpr CommandParam text_list(std::string_view key) { return {key, ParamKind::text_list}; }
constexpr CommandParam unsigned_integer(std::string_view key) { return {key, ParamKind::unsigned_integer}; }
constexpr CommandParam boolean(std::string_view key) { return {key, ParamKind::boolean}; }
constexpr CommandParam any_json(std::string_view key) { return {key, ParamKind::any_json}; }

std::vector<CommandEntry> build_table() {
  using enum Runs;
  using DocumentList = std::vector<Document>;
  using TextList = std::vector<std::string>;
  using LaunchResults = std::vector<LaunchFileResult>;
  using SaveAnswer = std::optional<DocumentSaveResult>;
  const CommandParam session{"session", ParamKind::session};
  const CommandParam epoch = unsigned_integer("epoch");
  const CommandParam token = unsigned_integer("token");
  return {
      // documents and store
      row<Document>("open_recent", in_dispatch, {text("path")}, open_recent_command, serialize_document),
      row<DocumentList>("open_documents", task_blocking, {kApp}, open_documents_command, serialize_documents),
      row<SaveAnswer>("save_document", task_blocking, {kApp, {"document", ParamKind::document}, boolean("saveAs")},
                      save_document_command, write_save_answer),
      row<NoResult>("remember_file", in_dispatch, {kStore, text("path")}, remember_file_command, write_null),
      row<TextList>("recent_files", in_dispatch, {kStore}, recent_files_command, write_text_list),
      row<NoResult>("clear_recent_files", in_dispatch, {kStore}, clear_recent_files_command, write_null),
      row<Json>("load_appearance", in_dispatch, {kStore}, load_appearance_command, write_value),
      row<Json>("save_appearance", in_dispatch, {kApp, kStore, any_json("patch")}, save_appearance_command,
                write_value),
      row<Json>("load_search_settings", in_dispatch, {kStore}, load_search_settings_command, write_value),
      row<NoResult>("save_search_settings", in_dispatch, {kStore, any_json("settings")},
                    save_search_settings_command, write_null),
      // window hub
      row<std::string>("new_window", task, {kApp, kHub}, run_new_window, write_text),
      row<std::vector<WindowSummary>>("list_windows", in_dispatch, {kHub}, run_list_windows,
                                      serialize_window_summaries),
      row<NoResult>("activate_tab", in_dispatch, {kApp, kHub, text("label"), text("id")}, run_activate_tab,
                    write_null),
      row<NoResult>("request_tab_close", in_dispatch, {kApp, kHub, text("label"), text("id")}, run_request_tab_close,
                    write_null),
      row<NoResult>("request_close_all_tabs", in_dispatch, {kApp, kHub}, run_request_close_all_tabs, write_null),
      row<NoResult>("request_exit", in_dispatch, {kApp, kHub}, run_request_exit, write_null),
      row<NoResult>("cancel_exit", in_dispatch, {kHub}, run_cancel_exit, write_null),
      row<NoResult>("update_window_tabs", in_dispatch,
                    {kApp, kWindow, kHub, {"tabs", ParamKind::tab_infos}, text("activeId")}, run_update_window_tabs,
                    write_null),
      row<SessionEpoch>("restore_session", in_dispatch, {kWindow, kHub, kStore}, run_restore_session,
                        serialize_session_epoch),
      row<NoResult>("checkpoint_session", in_dispatch, {kWindow, kHub, kStore, session, epoch},
                    run_checkpoint_session, write_null),
      row<CloseTicket>("begin_window_close", in_dispatch, {kWindow, kHub, kStore, session, epoch},
                       run_begin_window_close, serialize_close_ticket),
      row<NoResult>("cancel_window_close", in_dispatch, {kWindow, kHub, token}, run_cancel_window_close, write_null),
      row<NoResult>("finish_window_close", in_dispatch, {kApp, kWindow, kHub, kStore, token}, run_finish_window_close,
                    write_null),
      row<NoResult>("retire_empty_window", in_dispatch, {kApp, kWindow, kHub, kStore}, run_retire_empty_window,
                    write_null),
      row<WindowSaveResult>("save_window_documents", task_blocking, {kApp, kWindow, kHub, kStore, token},
                            run_save_window_documents, serialize_window_save_result),
      row<TransferResult>("transfer_tabs", task,
                {kApp,
                 kWindow,
                 kHub,
                 kStore,
                 optional_text("target"),
                 text_list("ids"),
                 optional_text("before"),
                 session,
                 epoch,
                 {"position", ParamKind::optional_point}},
                run_transfer_tabs, serialize_transfer_result),
      row<NoResult>("answer_transfer", in_dispatch,
                    {kWindow, kHub, token, {"session", ParamKind::optional_session}, optional_text("error")},
                    run_answer_transfer, write_null),
      row<LaunchResults>("take_launch_files", in_dispatch, {kWindow, kPending}, run_take_launch_files,
                         serialize_launch_file_results),
      // window chrome
      row<NoResult>("show_system_menu", task_blocking, {kApp, kWindow}, not_available, write_null),
      row<NoResult>("conceal_window", in_dispatch, {kApp, kWindow}, conceal_window_command, write_null),
      row<NoResult>("reveal_window", in_dispatch, {kWindow}, reveal_window_command, write_null),
      row<NoResult>("restore_caption", in_dispatch, {kWindow}, restore_caption_command, write_null),
      row<NoResult>("start_tab_preview", task, {kApp, kWindow, kState, text("title"), boolean("dark")}, not_available,
                    write_null),
      row<NoResult>("stop_tab_preview", in_dispatch, {kApp, kWindow, kState}, stop_tab_preview_command, write_null),
      row<Json>("tab_drop_target", in_dispatch, {kApp, kWindow}, not_available, write_value),
      // spelling and rich paste
      row<std::vector<SpellingIssues>>("spelling_check", task_blocking,
                                       {kApp, text_list("texts"), text_list("languages")}, spelling_check_command,
                                       serialize_spelling_check_result),
      row<TextList>("spelling_suggest", task_blocking, {kApp, text("word"), text_list("languages")},
                    spelling_suggest_command, write_text_list),
      row<SpellingLanguages>("spelling_languages", task_blocking, {kApp}, spelling_languages_command,
                             serialize_spelling_languages_result),
      row<std::optional<RichClipboardContent>>("read_rich_clipboard", in_dispatch, {kApp, text("expected")},
                                                read_rich_clipboard_command, serialize_rich_clipboard_answer),
      // Notepad import
      row<NotepadImportResult>("prepare_notepad_import", in_dispatch, {kApp, kStore, boolean("force")},
                               prepare_notepad_import_command, serialize_notepad_import_result),
      row<NoResult>("finish_notepad_import", in_dispatch, {kStore, text_list("keys")}, finish_notepad_import_command,
                    write_null),
  };
}

// ---- running a command

std::string thrown_failure(std::string_view command) {
  try {
    throw;
  } catch (const std::exception& e) {
    return std::string(command) + " failed unexpectedly: " + e.what();
  } catch (...) {
    return std::string(command) + " failed unexpectedly.";
  }
}

// Runs one stage of a command; an exception escaping it becomes the command's
// failure, so that nothing crosses the boundary and the page is still answered.
template <class F>
void at_boundary(std::string_view command, const platform::Responder& responder, F&& stage) {
  try {
    stage();
  } catch (...) {
    responder.reject(thrown_failure(command));
  }
}

void answer(const platform::Responder& responder, CommandResult result) {
  if (!result) {
    responder.reject(std::move(result.error()));
    return;
  }
  // Our written form goes to the page as it is, keys in record order.
  responder.resolve_text(std::move(*result));
}

// Runs on a task thread. A blocking command hands its work to the blocking pool
// and ends, so that no task thread waits for a dialog or a file.
void run_task(App& app, const CommandEntry& entry, std::string window, const CommandPayload& args,
              const platform::Responder& responder) {
  auto call = std::make_shared<CommandCall>(app, std::string(entry.name), std::move(window));
  if (auto read = read_params(*call, entry.params, args); !read) {
    responder.reject(std::move(read.error()));
    return;
  }
  if (entry.runs == Runs::task_blocking) {
    app.runtime.spawn_blocking([call, handler = entry.handler, responder] {
      at_boundary(call->command, responder, [&] { answer(responder, handler(*call)); });
    });
    return;
  }
  answer(responder, entry.handler(*call));
}

const CommandEntry* find_command(const std::vector<CommandEntry>& table, std::string_view name) {
  for (const auto& entry : table)
    if (entry.name == name) return &entry;
  return nullptr;
}

}  // namespace

const std::vector<CommandEntry>& command_table() {
  static const std::vector<CommandEntry> table = build_table();
  return table;
}

bool dispatch_command(App& app, platform::Invocation& invocation) {
  return dispatch_command(app, invocation, command_table());
}

bool dispatch_command(App& app, platform::Invocation& invocation, const std::vector<CommandEntry>& table) {
  const CommandEntry* entry = find_command(table, invocation.command);
  if (!entry) return false;
  const platform::Responder responder = invocation.responder;
  at_boundary(entry->name, responder, [&] {
    if (entry->runs == Runs::in_dispatch) {
      CommandCall call(app, invocation.command, invocation.window_label);
      if (auto read = read_params(call, entry->params, invocation.arguments); !read) {
        responder.reject(std::move(read.error()));
        return;
      }
      answer(responder, entry->handler(call));
      return;
    }
    // The task owns everything it needs; the invocation's arguments move into it.
    app.runtime.spawn(
        [&app, entry = *entry, window = invocation.window_label, args = std::move(invocation.arguments), responder] {
          at_boundary(entry.name, responder, [&] { run_task(app, entry, window, args, responder); });
        });
  });
  return true;
}

}  // namespace quorvane
