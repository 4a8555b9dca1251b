#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/guarded.hpp"
#include "platform/overlay_windows.hpp"

namespace quorvane {

namespace platform {
class Shell;
}

inline constexpr const char* kTabPreviewLabel = "quorvane-tab-preview";

// The current preview: the window whose drag it shows, the flag its follower
// thread watches (shared with that thread, which may outlive the record), and
// the preview window this record built (0 while it is being built), so that a
// stop destroys only its own preview.
struct TabPreview {
  std::string owner;
  std::shared_ptr<std::atomic<bool>> running;
  platform::NativeWindow window = 0;
};

// Taken alone, never together with another lock; held only to swap or take the
// record. It also keeps the follower threads, which it stops and joins when it
// goes, before the application they move a window of.
class TabPreviewState final : public Guarded<std::optional<TabPreview>> {
 public:
  using Guarded<std::optional<TabPreview>>::Guarded;
  TabPreviewState(const TabPreviewState&) = delete;
  TabPreviewState& operator=(const TabPreviewState&) = delete;
  ~TabPreviewState();

  void add_follower(std::shared_ptr<std::atomic<bool>> running, std::thread thread);

 private:
  struct Follower {
    std::shared_ptr<std::atomic<bool>> running;
    std::thread thread;
  };
  std::mutex followers_mutex_;
  std::vector<Follower> followers_;
};

// Stops and destroys the preview when `label` owns it; otherwise, with the
// state missing or its lock broken, does nothing. Never fails.
void hide_tab_preview(platform::Shell& shell, TabPreviewState* state, std::string_view label);

// Destroys the preview window if it is still the one named `window` (and not a newer one).
void destroy_preview_window(platform::Shell& shell, platform::NativeWindow window);

}  // namespace quorvane
