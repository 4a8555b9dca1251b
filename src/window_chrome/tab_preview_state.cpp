#include "window_chrome/tab_preview_state.hpp"

#include "platform/shell.hpp"

namespace quorvane {

void hide_tab_preview(platform::Shell& shell, TabPreviewState* state, std::string_view label) {
  if (!state) return;
  auto stopped = state->with([&](std::optional<TabPreview>& preview) {
    if (!preview || preview->owner != label) return false;
    if (preview->running) preview->running->store(false);
    preview.reset();
    return true;
  });
  // The window request is made after the lock is released.
  if (stopped.value_or(false) && shell.has_window(kTabPreviewLabel)) (void)shell.destroy(kTabPreviewLabel);
}

}  // namespace quorvane
