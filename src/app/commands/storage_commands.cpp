/*
 * Connects the document, recent file and settings commands to the storage functions. The two
 * dialog commands first obtain the dialogs through dialogs_of and stop with its error if there are
 * none; the others go straight to their function. Commands without an answer pass through
 * no_answer.
 */
#include "app/commands/storage_commands.hpp"

#include "app/app.hpp"
#include "app/dispatch.hpp"
#include "storage/document_commands.hpp"
#include "storage/recent_files.hpp"
#include "storage/settings.hpp"
#include "storage/store.hpp"

namespace quorvane {
namespace {

// Wired by start-up; without it there is nothing to show a dialog with.
std::expected<platform::Dialogs*, std::string> dialogs_of(CommandCall& call) {
  if (!call.app.dialogs) return std::unexpected(std::string("The file dialogs are not available."));
  return call.app.dialogs;
}

}  // namespace

// Needs only the path; the store is not involved in this call.
std::expected<Document, std::string> open_recent_command(CommandCall& call) { return open_recent(call.text("path")); }

// Blocking-pool thread.
std::expected<std::vector<Document>, std::string> open_documents_command(CommandCall& call) {
  auto dialogs = dialogs_of(call);
  if (!dialogs) return std::unexpected(std::move(dialogs.error()));
  // The first star unwraps the expected, the second the pointer inside it, which dialogs_of has
  // already found to be non-null.
  return open_documents_blocking(**dialogs);
}

// Blocking-pool thread.
std::expected<std::optional<DocumentSaveResult>, std::string> save_document_command(CommandCall& call) {
  auto dialogs = dialogs_of(call);
  // Returns before the document is moved out of the call.
  if (!dialogs) return std::unexpected(std::move(dialogs.error()));
  // The row for this command lists no store parameter, so the store is fetched from the
  // application's state and passed on as a pointer.
  auto store = call.app.state.get<Store>();
  return save_document_blocking(**dialogs, store.get(), std::move(call.document("document")), call.boolean("saveAs"));
}

Done remember_file_command(CommandCall& call) {
  return no_answer(store_remember_file(call.store(), call.text("path")));
}

std::expected<std::vector<std::string>, std::string> recent_files_command(CommandCall& call) {
  return recent_files(call.store());
}

Done clear_recent_files_command(CommandCall& call) {
  return no_answer(clear_recent_files(call.store()));
}

std::expected<nlohmann::json, std::string> load_appearance_command(CommandCall& call) {
  return load_appearance(call.store());
}

std::expected<nlohmann::json, std::string> save_appearance_command(CommandCall& call) {
  // Unlike the search settings, saving the appearance answers JSON, and it also takes the shell.
  return save_appearance(call.app.shell, call.store(), call.json("patch"));
}

std::expected<nlohmann::json, std::string> load_search_settings_command(CommandCall& call) {
  return load_search_settings(call.store());
}

Done save_search_settings_command(CommandCall& call) {
  return no_answer(save_search_settings(call.store(), call.json("settings")));
}

}  // namespace quorvane
