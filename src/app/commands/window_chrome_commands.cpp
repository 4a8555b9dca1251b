/*
 * Runs the window-chrome functions on the shell and hands their failure text back as the command's
 * own.
 */
#include "app/commands/window_chrome_commands.hpp"

#include "app/app.hpp"
#include "app/dispatch.hpp"
#include "window_chrome/system_menu.hpp"
#include "window_chrome/tab_preview.hpp"

namespace quorvane {

std::expected<std::monostate, std::string> show_system_menu_command(CommandCall& call) {
  if (auto shown = show_system_menu(call.app.shell, call.window); !shown) return std::unexpected(shown.error());
  return std::monostate{};
}

std::expected<std::monostate, std::string> start_tab_preview_command(CommandCall& call) {
  // The row must list the preview state, a text `title` and a boolean `dark`; a missing one makes
  // its accessor throw before the preview starts.
  auto started = start_tab_preview(call.app.shell, call.preview_state(), call.window, call.text("title"),
                                   call.boolean("dark"));
  if (!started) return std::unexpected(started.error());
  return std::monostate{};
}

std::expected<DropTarget, std::string> tab_drop_target_command(CommandCall& call) {
  return tab_drop_target(call.app.shell);
}

}  // namespace quorvane
