#include "window_chrome/tab_preview_state.hpp"

#include "app/app.hpp"

namespace quorvane {

void hide_tab_preview(App& app, std::string_view label) {
  auto state = app.state.get<TabPreviewState>();
  if (!state) return;
  auto stopped = state->with([&](std::optional<TabPreview>& preview) {
    if (!preview || preview->owner != label) return false;
    if (preview->running) preview->running->store(false);
    preview.reset();
    return true;
  });
  // The window request is made after the lock is released.
  if (stopped.value_or(false) && app.shell.has_window(kTabPreviewLabel)) (void)app.shell.destroy(kTabPreviewLabel);
}

}  // namespace quorvane
