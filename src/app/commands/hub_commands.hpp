/*
 * Declares the functions that the window hub rows of the command table point at. They share one
 * shape, a CommandCall in and a value or an error text out, because the table stores them as plain
 * function pointers of that shape. Done marks the commands whose success carries no value.
 */
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "app/commands/no_answer.hpp"
#include "core/records.hpp"
#include "windows/hub_records.hpp"

namespace quorvane {

// A forward declaration is enough, since the call is only passed by reference here; the source
// file includes the full type.
class CommandCall;

// The glue between the command table and the hub's bodies: each takes what
// the table read for it and answers the body's result.

std::expected<std::vector<WindowSummary>, std::string> run_list_windows(CommandCall& call);
std::expected<SessionEpoch, std::string> run_restore_session(CommandCall& call);
// Expects the checkpoint form of the session under "session", not the plain one that
// run_begin_window_close takes.
Done run_checkpoint_session(CommandCall& call);
Done run_update_window_tabs(CommandCall& call);
Done run_activate_tab(CommandCall& call);
Done run_request_tab_close(CommandCall& call);
Done run_request_exit(CommandCall& call);
Done run_request_close_all_tabs(CommandCall& call);
Done run_cancel_exit(CommandCall& call);
std::expected<std::vector<LaunchFileResult>, std::string> run_take_launch_files(CommandCall& call);
std::expected<std::string, std::string> run_new_window(CommandCall& call);
std::expected<CloseTicket, std::string> run_begin_window_close(CommandCall& call);
Done run_cancel_window_close(CommandCall& call);
Done run_finish_window_close(CommandCall& call);
Done run_retire_empty_window(CommandCall& call);
std::expected<WindowSaveResult, std::string> run_save_window_documents(CommandCall& call);
std::expected<TransferResult, std::string> run_transfer_tabs(CommandCall& call);
Done run_answer_transfer(CommandCall& call);

}  // namespace quorvane
