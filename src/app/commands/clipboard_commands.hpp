#pragma once

#include <expected>
#include <optional>
#include <string>

#include "clipboard/rich_clipboard.hpp"

namespace quorvane {

class CommandCall;

// "read_rich_clipboard": never fails once its argument is read; null without a clipboard.
std::expected<std::optional<RichClipboardContent>, std::string> read_rich_clipboard_command(CommandCall& call);

}  // namespace quorvane
