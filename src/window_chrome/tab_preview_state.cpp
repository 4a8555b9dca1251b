#include "window_chrome/tab_preview_state.hpp"

#include "platform/shell.hpp"

namespace quorvane {

TabPreviewState::~TabPreviewState() {
  std::lock_guard lock(followers_mutex_);
  for (auto& follower : followers_) follower.running->store(false);
  for (auto& follower : followers_)
    if (follower.thread.joinable()) follower.thread.join();
}

void TabPreviewState::add_follower(std::shared_ptr<std::atomic<bool>> running, std::thread thread) {
  std::lock_guard lock(followers_mutex_);
  // Followers whose flag is cleared end within one turn; join them now rather than keep them.
  std::erase_if(followers_, [](Follower& follower) {
    if (follower.running->load()) return false;
    if (follower.thread.joinable()) follower.thread.join();
    return true;
  });
  followers_.push_back({std::move(running), std::move(thread)});
}

void destroy_preview_window(platform::Shell& shell, platform::NativeWindow window) {
  if (window == 0) return;
  auto current = shell.native_window(kTabPreviewLabel);
  if (current && *current == window) (void)shell.destroy(kTabPreviewLabel);
}

void hide_tab_preview(platform::Shell& shell, TabPreviewState* state, std::string_view label) {
  if (!state) return;
  auto stopped = state->with([&](std::optional<TabPreview>& preview) -> std::optional<TabPreview> {
    if (!preview || preview->owner != label) return std::nullopt;
    if (preview->running) preview->running->store(false);
    return std::exchange(preview, std::nullopt);
  });
  // The window request is made after the lock is released. A preview still being built
  // (window 0) is destroyed by its start, which sees the cleared flag.
  if (stopped && *stopped) destroy_preview_window(shell, (*stopped)->window);
}

}  // namespace quorvane
