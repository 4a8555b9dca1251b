#pragma once

#include <expected>
#include <string>
#include <variant>

namespace quorvane {

class CommandCall;

// The page hides, shows and re-captions its own window through these; each acts
// on the calling window only. Main thread.
std::expected<std::monostate, std::string> conceal_window_command(CommandCall& call);
std::expected<std::monostate, std::string> reveal_window_command(CommandCall& call);
// Never fails: a failed installation or event is dropped.
std::expected<std::monostate, std::string> restore_caption_command(CommandCall& call);
std::expected<std::monostate, std::string> stop_tab_preview_command(CommandCall& call);

}  // namespace quorvane
