/*
 * Tests the application's clipboard pointer before dereferencing it, so the expected text is
 * looked up only when a clipboard exists.
 */
#include "app/commands/clipboard_commands.hpp"

#include "app/app.hpp"
#include "app/dispatch.hpp"

namespace quorvane {

std::expected<std::optional<RichClipboardContent>, std::string> read_rich_clipboard_command(CommandCall& call) {
  if (!call.app.clipboard) return std::optional<RichClipboardContent>();
  return read_rich_clipboard(*call.app.clipboard, call.text("expected"));
}

}  // namespace quorvane
