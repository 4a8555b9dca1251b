#include "app/commands/hub_commands.hpp"

#include "app/app.hpp"
#include "app/dispatch.hpp"
#include "windows/launch_files.hpp"
#include "windows/session_commands.hpp"
#include "windows/tab_routing.hpp"
#include "windows/window_list.hpp"

namespace quorvane {
namespace {

HubDone done(std::expected<void, std::string> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  return std::monostate{};
}

}  // namespace

std::expected<std::vector<WindowSummary>, std::string> run_list_windows(CommandCall& call) {
  return list_windows(call.hub());
}

std::expected<SessionEpoch, std::string> run_restore_session(CommandCall& call) {
  return restore_session(call.app.shell, call.hub(), call.store(), call.window);
}

HubDone run_checkpoint_session(CommandCall& call) {
  return done(checkpoint_session(call.app.shell, call.hub(), call.store(), call.window,
                                 std::move(call.session("session")), call.unsigned_integer("epoch")));
}

HubDone run_update_window_tabs(CommandCall& call) {
  return done(update_window_tabs(call.app.shell, call.hub(), call.window, call.tabs("tabs"), call.text("activeId")));
}

HubDone run_activate_tab(CommandCall& call) {
  return done(activate_tab(call.app.shell, call.hub(), call.text("label"), call.text("id")));
}

HubDone run_request_tab_close(CommandCall& call) {
  return done(request_tab_close(call.app.shell, call.hub(), call.text("label"), call.text("id")));
}

HubDone run_request_exit(CommandCall& call) { return done(request_exit(call.app.shell, call.hub())); }

HubDone run_request_close_all_tabs(CommandCall& call) {
  return done(request_close_all_tabs(call.app.shell, call.hub()));
}

HubDone run_cancel_exit(CommandCall& call) { return done(cancel_exit(call.hub())); }

std::expected<std::vector<LaunchFileResult>, std::string> run_take_launch_files(CommandCall& call) {
  return take_launch_files(call.pending(), call.window);
}

}  // namespace quorvane
