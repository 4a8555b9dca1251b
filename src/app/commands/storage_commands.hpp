#pragma once

#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/commands/no_answer.hpp"
#include "core/records.hpp"

namespace quorvane {

class CommandCall;

// The work of the documents-and-store commands as the command table calls it:
// each takes the parsed call and answers the value its row's writer writes
// (NoAnswer for a null answer).

std::expected<Document, std::string> open_recent_command(CommandCall& call);
std::expected<std::vector<Document>, std::string> open_documents_command(CommandCall& call);
std::expected<std::optional<DocumentSaveResult>, std::string> save_document_command(CommandCall& call);
Done remember_file_command(CommandCall& call);
std::expected<std::vector<std::string>, std::string> recent_files_command(CommandCall& call);
Done clear_recent_files_command(CommandCall& call);
std::expected<nlohmann::json, std::string> load_appearance_command(CommandCall& call);
std::expected<nlohmann::json, std::string> save_appearance_command(CommandCall& call);
std::expected<nlohmann::json, std::string> load_search_settings_command(CommandCall& call);
Done save_search_settings_command(CommandCall& call);

}  // namespace quorvane
