#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/guarded.hpp"

namespace quorvane {

namespace platform {
class Shell;
}

inline constexpr const char* kTabPreviewLabel = "quorvane-tab-preview";

// The current preview: the window whose drag it shows, and the flag its
// follower thread watches (shared with that thread, which may outlive the record).
struct TabPreview {
  std::string owner;
  std::shared_ptr<std::atomic<bool>> running;
};

// Taken alone, never together with another lock; held only to swap or take the record.
class TabPreviewState final : public Guarded<std::optional<TabPreview>> {
 public:
  using Guarded<std::optional<TabPreview>>::Guarded;
};

// Stops and destroys the preview when `label` owns it; otherwise, with the
// state missing (null) or its lock broken, does nothing. Never fails.
void hide_tab_preview(platform::Shell& shell, TabPreviewState* state, std::string_view label);

}  // namespace quorvane
