/*
 * Connects the Notepad import to the store and, for the preparing step, to the tabs open in other
 * windows.
 */
#include "app/commands/notepad_import_commands.hpp"

#include "app/dispatch.hpp"
#include "windows/window_list.hpp"

namespace quorvane {

std::expected<NotepadImportResult, std::string> prepare_notepad_import_command(CommandCall& call) {
  auto windows = list_windows(call.hub());
  // Without the window list the open ids are unknown, so the command fails before the import
  // starts.
  if (!windows) return std::unexpected(std::move(windows.error()));
  // The asking window's own tabs are answered: its page merges them by id.
  std::vector<std::string> open_ids;
  // If window A asks with tabs 1 and 2 while B holds 3, only 3 is collected.
  for (const WindowSummary& window : *windows)
    if (window.label != call.window)
      for (const TabInfo& tab : window.tabs) open_ids.push_back(tab.id);
  return prepare_notepad_import(call.store(), call.boolean("force"), open_ids);
}

Done finish_notepad_import_command(CommandCall& call) {
  return no_answer(finish_notepad_import(call.store(), call.text_list("keys")));
}

}  // namespace quorvane
