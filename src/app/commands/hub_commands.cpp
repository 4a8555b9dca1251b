/*
 * Unpacks a CommandCall into the plain arguments the hub's functions take, such as the shell, the
 * hub, the store and the calling window. Where a command has nothing to answer, the result goes
 * through no_answer, which turns success into NoAnswer and keeps the error text; the other
 * functions return the body's result directly. Sessions are moved out of the call rather than
 * copied, so a function must not read the same session argument again afterwards.
 */
#include "app/commands/hub_commands.hpp"

#include "app/app.hpp"
#include "app/app_config.hpp"
#include "app/dispatch.hpp"
#include "windows/launch_files.hpp"
#include "windows/new_window.hpp"
#include "windows/tab_transfer.hpp"
#include "windows/window_close.hpp"
#include "windows/window_save.hpp"
#include "windows/session_commands.hpp"
#include "windows/tab_routing.hpp"
#include "windows/window_list.hpp"

namespace quorvane {
namespace {

// Every later window is a copy of the first configured one.
const platform::WindowConfig& first_window(const CommandCall& call) {
  // Static because the function returns a reference: a local would be gone before the caller used
  // it. It supplies default settings when no window is configured.
  static const platform::WindowConfig fallback;
  const auto& windows = call.app.context.config.windows;
  return windows.empty() ? fallback : windows.front();
}

}  // namespace

std::expected<std::vector<WindowSummary>, std::string> run_list_windows(CommandCall& call) {
  return list_windows(call.hub());
}

std::expected<SessionEpoch, std::string> run_restore_session(CommandCall& call) {
  return restore_session(call.app.shell, call.hub(), call.store(), call.window);
}

Done run_checkpoint_session(CommandCall& call) {
  // Bound by reference, so the move below empties the session held by the call, while the index
  // list beside it stays intact.
  CheckpointSession& sent = call.checkpoint_session("session");
  // The indexes still fit after the move, since moving the session keeps the order of its
  // documents. With saved_left_out = {1}, the second document arrived without its saved text and
  // holds "" there, which must not be taken for a saved empty file.
  return no_answer(checkpoint_session(call.app.shell, call.hub(), call.store(), call.window, std::move(sent.session),
                                      call.unsigned_integer("epoch"), sent.saved_left_out));
}

Done run_update_window_tabs(CommandCall& call) {
  return no_answer(update_window_tabs(call.app.shell, call.hub(), call.window, call.tabs("tabs"), call.text("activeId")));
}

Done run_activate_tab(CommandCall& call) {
  return no_answer(activate_tab(call.app.shell, call.hub(), call.text("label"), call.text("id")));
}

Done run_request_tab_close(CommandCall& call) {
  return no_answer(request_tab_close(call.app.shell, call.hub(), call.text("label"), call.text("id")));
}

Done run_request_exit(CommandCall& call) { return no_answer(request_exit(call.app.shell, call.hub())); }

Done run_request_close_all_tabs(CommandCall& call) {
  return no_answer(request_close_all_tabs(call.app.shell, call.hub()));
}

Done run_cancel_exit(CommandCall& call) { return no_answer(cancel_exit(call.hub())); }

std::expected<std::vector<LaunchFileResult>, std::string> run_take_launch_files(CommandCall& call) {
  return take_launch_files(call.pending(), call.window);
}

std::expected<std::string, std::string> run_new_window(CommandCall& call) {
  return new_window(call.app.shell, call.hub(), first_window(call));
}

std::expected<CloseTicket, std::string> run_begin_window_close(CommandCall& call) {
  // Moving the session avoids copying the text of its documents; the epoch is a separate argument
  // and is unaffected by the move.
  return begin_window_close(call.app.shell, call.hub(), call.store(), call.window, std::move(call.session("session")),
                            call.unsigned_integer("epoch"));
}

Done run_cancel_window_close(CommandCall& call) {
  return no_answer(cancel_window_close(call.app.shell, call.hub(), call.window, call.unsigned_integer("token")));
}

Done run_finish_window_close(CommandCall& call) {
  return no_answer(
      finish_window_close(call.app.shell, call.hub(), call.store(), call.window, call.unsigned_integer("token")));
}

Done run_retire_empty_window(CommandCall& call) {
  return no_answer(retire_empty_window(call.app.shell, call.hub(), call.store(), call.window));
}

std::expected<WindowSaveResult, std::string> run_save_window_documents(CommandCall& call) {
  return save_window_documents(call.hub(), call.store(), call.app.documents_folder, call.window,
                               call.unsigned_integer("token"));
}

std::expected<TransferResult, std::string> run_transfer_tabs(CommandCall& call) {
  // The position starts out empty because the argument is a Point, while the request wants a
  // WindowPosition; the conversion follows below.
  TransferRequest request{.target = call.optional_text("target"),
                          .ids = call.text_list("ids"),
                          .before = call.optional_text("before"),
                          .session = std::move(call.session("session")),
                          .epoch = call.unsigned_integer("epoch"),
                          .position = std::nullopt};
  // An absent point leaves the position empty, which is different from 0,0. A point of x 120 and y
  // 80 becomes WindowPosition{120, 80}.
  if (const auto& point = call.point("position")) request.position = WindowPosition{point->x, point->y};
  return transfer_tabs(call.app.shell, call.app.runtime, call.hub(), call.store(), first_window(call), call.window,
                       std::move(request));
}

Done run_answer_transfer(CommandCall& call) {
  // Session and error are both optional and are passed on as read, so answer_transfer sees which
  // of them the page sent.
  return no_answer(answer_transfer(call.hub(), call.window, call.unsigned_integer("token"),
                              std::move(call.optional_session("session")), call.optional_text("error")));
}

}  // namespace quorvane
