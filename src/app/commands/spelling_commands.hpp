#pragma once

#include <expected>
#include <string>
#include <vector>

#include "spelling/spelling_check.hpp"
#include "spelling/spelling_service.hpp"

namespace quorvane {

class CommandCall;

// The spelling commands as the command table calls them; each runs on a
// blocking-pool thread with the application's spell checker.
std::expected<std::vector<SpellingIssues>, std::string> spelling_check_command(CommandCall& call);
std::expected<std::vector<std::string>, std::string> spelling_suggest_command(CommandCall& call);
std::expected<SpellingLanguages, std::string> spelling_languages_command(CommandCall& call);

}  // namespace quorvane
