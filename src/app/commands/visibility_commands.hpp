#pragma once

#include <expected>
#include <string>

#include "app/commands/no_answer.hpp"

namespace quorvane {

class CommandCall;

// The page hides, shows and re-captions its own window through these; each acts
// on the calling window only. Main thread.
Done conceal_window_command(CommandCall& call);
Done reveal_window_command(CommandCall& call);
// Never fails: a failed installation or event is dropped.
Done restore_caption_command(CommandCall& call);
Done stop_tab_preview_command(CommandCall& call);

}  // namespace quorvane
