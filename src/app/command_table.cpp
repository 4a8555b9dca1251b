/*
 * Turns typed command functions into uniform table entries. row() pairs a work function with a
 * writer for the same result type and wraps both in one closure, so whoever runs an entry sees
 * only finished JSON text or an error string. build_table() lists the rows by area, and
 * command_table() builds them on first use and then hands out that same vector. Arguments travel
 * by key: a row declares a key and its kind, and the work asks the call for that key, so the two
 * strings have to agree.
 */
#include <type_traits>

#include "app/commands/clipboard_commands.hpp"
#include "app/commands/hub_commands.hpp"
#include "app/commands/no_answer.hpp"
#include "app/commands/notepad_import_commands.hpp"
#include "app/commands/spelling_commands.hpp"
#include "app/commands/storage_commands.hpp"
#include "app/commands/visibility_commands.hpp"
#include "app/commands/window_chrome_commands.hpp"
#include "app/dispatch.hpp"
#include "core/json_write.hpp"
#include "core/records_json.hpp"

// The 41 commands of the page: name, where each runs, its parameters, its work
// and the writer of its answer.
namespace quorvane {

using Json = nlohmann::json;

namespace {

// The argument is unnamed because NoAnswer carries no data; it is there so that the function fits
// Writer<NoAnswer>.
void write_null(std::string& out, const NoAnswer&) { out += "null"; }
void write_value(std::string& out, const Json& value) { append_json_value(out, value); }
void write_text(std::string& out, const std::string& text) { append_json_string(out, text); }
// Each element gets the same string writer as a single text in write_text, so both kinds of answer
// quote alike: the texts a and b come out as ["a","b"].
void write_text_list(std::string& out, const std::vector<std::string>& texts) {
  append_json_array(out, texts, [](std::string& o, const std::string& t) { append_json_string(o, t); });
}
// An empty optional is a successful answer, not a failure: a failed save is an error of the work
// and does not reach this writer.
void write_save_answer(std::string& out, const std::optional<DocumentSaveResult>& result) {
  if (result)
    serialize_save_document_result(out, *result);
  else
    out += "null";  // the dialog was cancelled
}

// A plain function pointer, so a work holds no state of its own. The call is passed by non-const
// reference, which lets a work move large arguments such as a session out of it.
template <class T>
using Work = std::expected<T, std::string> (*)(CommandCall&);
// A writer appends to the string and has no way to report failure; whatever can go wrong has to be
// settled in the work.
template <class T>
using Writer = void (*)(std::string&, const T&);

// One row: name, where it runs, its parameters (the reader of its arguments),
// its work and the writer of the work's result.
template <class T>
CommandEntry row(std::string_view name, Runs runs, std::vector<CommandParam> params, std::type_identity_t<Work<T>> work,
                 Writer<T> writer) {
  // The closure holds just the two function pointers, and T no longer appears in the entry's type,
  // which is what lets rows with different results share one vector. T also ties the two together:
  // a work and a writer for different result types do not compile.
  return {name, runs, std::move(params), [work, writer](CommandCall& call) -> CommandResult {
            auto result = work(call);
            // The error text is passed on as it is and the writer is skipped, so a failed command
            // leaves no half-written answer.
            if (!result) return std::unexpected(std::move(result.error()));
            // Starts empty on each call because writers only append. For "activate_tab" a success
            // ends as the four characters null, for "new_window" as one quoted string.
            std::string out;
            writer(out, *result);
            return out;
          }};
}

// These six have one fixed name per kind, so they can be constants. Works reach such values
// through the call itself, as in call.hub() or call.window, rather than by a key.
constexpr CommandParam kApp{"app", ParamKind::app};
constexpr CommandParam kWindow{"window", ParamKind::window};
constexpr CommandParam kStore{"store", ParamKind::store};
constexpr CommandParam kHub{"hub", ParamKind::hub};
constexpr CommandParam kState{"state", ParamKind::state};
constexpr CommandParam kPending{"pending", ParamKind::pending};
// The functions from here on take the key from the row, since one kind serves many keys. The key
// is the exact string the work passes back: text("path") in a row goes with call.text("path") in
// its work.
constexpr CommandParam text(std::string_view key) { return {key, ParamKind::text}; }
constexpr CommandParam optional_text(std::string_view key) { return {key, ParamKind::optional_text}; }
constexpr CommandParam text_list(std::string_view key) { return {key, ParamKind::text_list}; }
constexpr CommandParam unsigned_integer(std::string_view key) { return {key, ParamKind::unsigned_integer}; }
constexpr CommandParam boolean(std::string_view key) { return {key, ParamKind::boolean}; }
// For values handed on as raw JSON: "patch" and "settings" go to the storage functions through
// call.json without being turned into a record first.
constexpr CommandParam any_json(std::string_view key) { return {key, ParamKind::any_json}; }

// Besides the name, each row chooses where its work runs. Works that wait on a file dialog or use
// the spell checker are task_blocking, since they are written for a blocking-pool thread; changing
// such a row to in_dispatch would move that waiting into the dispatch.
std::vector<CommandEntry> build_table() {
  using enum Runs;
  using DocumentList = std::vector<Document>;
  using TextList = std::vector<std::string>;
  using LaunchResults = std::vector<LaunchFileResult>;
  using SaveAnswer = std::optional<DocumentSaveResult>;
  // The full session, as begin_window_close and transfer_tabs take it. checkpoint_session and
  // answer_transfer use the same key with another kind, so they spell out their parameter instead;
  // putting this constant there would no longer match the accessor their work calls.
  const CommandParam session{"session", ParamKind::session};
  // Goes with a session in the three rows that use it: checkpoint_session, begin_window_close and
  // transfer_tabs.
  const CommandParam epoch = unsigned_integer("epoch");
  // Shared by cancel_window_close, finish_window_close, save_window_documents and answer_transfer,
  // each of which reads it with call.unsigned_integer("token").
  const CommandParam token = unsigned_integer("token");
  // The explicit result type in each row picks what the work must answer and the writer must
  // accept. To add a command, give it a row here, use the same keys in its work, and take NoAnswer
  // with write_null if it has nothing to return.
  return {
      // documents and store
      row<Document>("open_recent", in_dispatch, {text("path")}, open_recent_command, serialize_document),
      row<DocumentList>("open_documents", task_blocking, {kApp}, open_documents_command, serialize_documents),
      row<SaveAnswer>("save_document", task_blocking, {kApp, {"document", ParamKind::document}, boolean("saveAs")},
                      save_document_command, write_save_answer),
      row<NoAnswer>("remember_file", in_dispatch, {kStore, text("path")}, remember_file_command, write_null),
      row<TextList>("recent_files", in_dispatch, {kStore}, recent_files_command, write_text_list),
      row<NoAnswer>("clear_recent_files", in_dispatch, {kStore}, clear_recent_files_command, write_null),
      row<Json>("load_appearance", in_dispatch, {kStore}, load_appearance_command, write_value),
      row<Json>("save_appearance", in_dispatch, {kApp, kStore, any_json("patch")}, save_appearance_command,
                write_value),
      row<Json>("load_search_settings", in_dispatch, {kStore}, load_search_settings_command, write_value),
      row<NoAnswer>("save_search_settings", in_dispatch, {kStore, any_json("settings")},
                    save_search_settings_command, write_null),
      // window hub
      row<std::string>("new_window", task, {kApp, kHub}, run_new_window, write_text),
      row<std::vector<WindowSummary>>("list_windows", in_dispatch, {kHub}, run_list_windows,
                                      serialize_window_summaries),
      row<NoAnswer>("activate_tab", in_dispatch, {kApp, kHub, text("label"), text("id")}, run_activate_tab,
                    write_null),
      row<NoAnswer>("request_tab_close", in_dispatch, {kApp, kHub, text("label"), text("id")}, run_request_tab_close,
                    write_null),
      row<NoAnswer>("request_close_all_tabs", in_dispatch, {kApp, kHub}, run_request_close_all_tabs, write_null),
      row<NoAnswer>("request_exit", in_dispatch, {kApp, kHub}, run_request_exit, write_null),
      row<NoAnswer>("cancel_exit", in_dispatch, {kHub}, run_cancel_exit, write_null),
      row<NoAnswer>("update_window_tabs", in_dispatch,
                    {kApp, kWindow, kHub, {"tabs", ParamKind::tab_infos}, text("activeId")}, run_update_window_tabs,
                    write_null),
      row<SessionEpoch>("restore_session", in_dispatch, {kWindow, kHub, kStore}, run_restore_session,
                        serialize_session_epoch),
      row<NoAnswer>("checkpoint_session", in_dispatch,
                    {kWindow, kHub, kStore, {"session", ParamKind::checkpoint_session}, epoch},
                    run_checkpoint_session, write_null),
      row<CloseTicket>("begin_window_close", in_dispatch, {kWindow, kHub, kStore, session, epoch},
                       run_begin_window_close, serialize_close_ticket),
      row<NoAnswer>("cancel_window_close", in_dispatch, {kWindow, kHub, token}, run_cancel_window_close, write_null),
      row<NoAnswer>("finish_window_close", in_dispatch, {kApp, kWindow, kHub, kStore, token}, run_finish_window_close,
                    write_null),
      row<NoAnswer>("retire_empty_window", in_dispatch, {kApp, kWindow, kHub, kStore}, run_retire_empty_window,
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
      row<NoAnswer>("answer_transfer", in_dispatch,
                    {kWindow, kHub, token, {"session", ParamKind::optional_session}, optional_text("error")},
                    run_answer_transfer, write_null),
      row<LaunchResults>("take_launch_files", in_dispatch, {kWindow, kPending}, run_take_launch_files,
                         serialize_launch_file_results),
      // window chrome
      row<NoAnswer>("show_system_menu", task_blocking, {kApp, kWindow}, show_system_menu_command, write_null),
      row<NoAnswer>("conceal_window", in_dispatch, {kApp, kWindow}, conceal_window_command, write_null),
      row<NoAnswer>("reveal_window", in_dispatch, {kWindow}, reveal_window_command, write_null),
      row<NoAnswer>("restore_caption", in_dispatch, {kWindow}, restore_caption_command, write_null),
      row<NoAnswer>("start_tab_preview", task, {kApp, kWindow, kState, text("title"), boolean("dark")},
                    start_tab_preview_command, write_null),
      row<NoAnswer>("stop_tab_preview", in_dispatch, {kApp, kWindow, kState}, stop_tab_preview_command, write_null),
      row<DropTarget>("tab_drop_target", in_dispatch, {kApp, kWindow}, tab_drop_target_command,
                      serialize_drop_target),
      // spelling and rich paste
      row<std::vector<SpellingIssues>>("spelling_check", task_blocking,
                                       {kApp, text_list("texts"), text_list("languages")}, spelling_check_command,
                                       serialize_spelling_check_result),
      row<TextList>("spelling_suggest", task_blocking, {kApp, text("word"), text_list("languages")},
                    spelling_suggest_command, write_text_list),
      row<SpellingLanguages>("spelling_languages", task_blocking, {kApp}, spelling_languages_command,
                             serialize_spelling_languages_result),
      row<std::optional<RichClipboardContent>>("read_rich_clipboard", task_blocking, {kApp, text("expected")},
                                                read_rich_clipboard_command, serialize_rich_clipboard_answer),
      // Notepad import
      row<NotepadImportResult>("prepare_notepad_import", task_blocking, {kApp, kStore, kHub, boolean("force")},
                               prepare_notepad_import_command, serialize_notepad_import_result),
      row<NoAnswer>("finish_notepad_import", in_dispatch, {kStore, text_list("keys")}, finish_notepad_import_command,
                    write_null),
  };
}

}  // namespace

const std::vector<CommandEntry>& command_table() {
  // Built by the first call; the language makes this initialisation safe when several threads
  // arrive at once. The vector is const and lives until the program ends, so references to its
  // entries stay valid between calls.
  static const std::vector<CommandEntry> table = build_table();
  return table;
}

}  // namespace quorvane
