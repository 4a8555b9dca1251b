#pragma once

#include <expected>
#include <string>
#include <variant>

#include "notepad_import/notepad_import.hpp"

namespace quorvane {

class CommandCall;

// The two Notepad import commands as the command table calls them; both run
// inside the dispatch, their file and store work included.
std::expected<NotepadImportResult, std::string> prepare_notepad_import_command(CommandCall& call);
std::expected<std::monostate, std::string> finish_notepad_import_command(CommandCall& call);

}  // namespace quorvane
