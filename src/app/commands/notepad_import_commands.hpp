#pragma once

#include <expected>
#include <string>

#include "notepad_import/notepad_import.hpp"

#include "app/commands/no_answer.hpp"

namespace quorvane {

class CommandCall;

// The two Notepad import commands as the command table calls them; both run
// inside the dispatch, their file and store work included.
std::expected<NotepadImportResult, std::string> prepare_notepad_import_command(CommandCall& call);
Done finish_notepad_import_command(CommandCall& call);

}  // namespace quorvane
