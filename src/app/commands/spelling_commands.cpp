/*
 * Passes the application's spell checker to the blocking spelling functions, along with the texts
 * or word and the languages from the call; listing the languages needs no arguments. Results and
 * errors go back unchanged.
 */
#include "app/commands/spelling_commands.hpp"

#include "app/app.hpp"
#include "app/dispatch.hpp"

namespace quorvane {

std::expected<std::vector<SpellingIssues>, std::string> spelling_check_command(CommandCall& call) {
  return spelling_check_blocking(call.app.spell_checker, call.text_list("texts"), call.text_list("languages"));
}

std::expected<std::vector<std::string>, std::string> spelling_suggest_command(CommandCall& call) {
  return spelling_suggest_blocking(call.app.spell_checker, call.text("word"), call.text_list("languages"));
}

std::expected<SpellingLanguages, std::string> spelling_languages_command(CommandCall& call) {
  return spelling_languages_blocking(call.app.spell_checker);
}

}  // namespace quorvane
