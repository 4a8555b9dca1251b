/*
 * Hides, shows and re-captions the calling window by handing its label to the shell, and turns a
 * refused hide, show or focus into the command's error text.
 */
#include "app/commands/visibility_commands.hpp"

#include <utility>

#include "kesti-plugin-frame/src/lib.hpp"
#include "app/app.hpp"
#include "app/dispatch.hpp"
#include "app/startup.hpp"
#include "window_chrome/tab_preview_state.hpp"

namespace quorvane {

Done conceal_window_command(CommandCall& call) {
  // The preview is dealt with first, before a failed hide can end the command early.
  hide_tab_preview(call.app.shell, call.app.state.get<TabPreviewState>().get(), call.window);
  if (auto hidden = call.app.shell.hide(call.window); !hidden) return std::unexpected(std::move(hidden.error()));
  return NoAnswer{};
}

Done reveal_window_command(CommandCall& call) {
  if (auto shown = call.app.shell.show(call.window); !shown) return std::unexpected(std::move(shown.error()));
  // Focus is asked for once the window is shown; a failure here leaves it shown.
  if (auto focused = call.app.shell.set_focus(call.window); !focused)
    return std::unexpected(std::move(focused.error()));
  return NoAnswer{};
}

// The event is sent even when the installation failed.
Done restore_caption_command(CommandCall& call) {
  (void)kesti_frame::install_frame_titlebar(call.app.shell, call.window, kTitlebarHeight);
  (void)call.app.shell.emit_to(call.window, "frame-page-load", nullptr);
  return NoAnswer{};
}

Done stop_tab_preview_command(CommandCall& call) {
  hide_tab_preview(call.app.shell, call.app.state.get<TabPreviewState>().get(), call.window);
  return NoAnswer{};
}

}  // namespace quorvane
