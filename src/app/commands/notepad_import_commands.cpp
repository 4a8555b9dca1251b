#include "app/commands/notepad_import_commands.hpp"

#include "app/dispatch.hpp"

namespace quorvane {

std::expected<NotepadImportResult, std::string> prepare_notepad_import_command(CommandCall& call) {
  return prepare_notepad_import(call.store(), call.boolean("force"));
}

std::expected<std::monostate, std::string> finish_notepad_import_command(CommandCall& call) {
  if (auto done = finish_notepad_import(call.store(), call.text_list("keys")); !done)
    return std::unexpected(std::move(done.error()));
  return std::monostate{};
}

}  // namespace quorvane
