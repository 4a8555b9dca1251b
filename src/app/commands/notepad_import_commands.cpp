#include "app/commands/notepad_import_commands.hpp"

#include "app/dispatch.hpp"

namespace quorvane {

std::expected<NotepadImportResult, std::string> prepare_notepad_import_command(CommandCall& call) {
  return prepare_notepad_import(call.store(), call.boolean("force"));
}

Done finish_notepad_import_command(CommandCall& call) {
  return no_answer(finish_notepad_import(call.store(), call.text_list("keys")));
}

}  // namespace quorvane
