#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/overlay_windows.hpp"

namespace quorvane::testing {

// Overlay windows for host tests: requests are recorded as text lines, and the
// test sends the overlay's messages itself as the window system would.
class ScriptedOverlayWindows : public platform::OverlayWindows {
 public:
  struct Overlay {
    platform::NativeWindow parent = 0;
    platform::OverlayProcedure procedure;
    std::int32_t x = 0, y = 0;
    std::uint32_t width = 0, height = 0;
  };

  // --- test controls
  void set_client_rect(platform::NativeWindow parent, std::optional<platform::ClientRect> rect);
  void set_dpi(platform::NativeWindow parent, std::uint32_t dpi);
  // Screen to client: subtracts the parent's origin on the screen.
  void set_origin(platform::NativeWindow parent, platform::ScreenPoint origin);
  void fail_next_create();
  std::intptr_t send(platform::NativeWindow overlay, std::uint32_t message, std::intptr_t lparam = 0);
  // A parent message through its hook, as the window itself would get it.
  void send_parent(platform::NativeWindow parent, std::uint32_t message);
  std::vector<std::string> take_requests();
  std::map<platform::NativeWindow, Overlay> overlays() const { return overlays_; }
  std::optional<platform::NativeWindow> overlay_of(platform::NativeWindow parent) const;
  bool hooked(platform::NativeWindow parent) const { return hooks_.contains(parent); }

  // --- platform::OverlayWindows
  platform::NativeWindow create_overlay(platform::NativeWindow parent, platform::OverlayProcedure procedure) override;
  void destroy_overlay(platform::NativeWindow overlay) override;
  void place_overlay(platform::NativeWindow overlay, std::int32_t x, std::int32_t y, std::uint32_t width,
                     std::uint32_t height) override;
  void track_leave(platform::NativeWindow overlay) override;
  void set_parent_hook(platform::NativeWindow parent, platform::ParentHook hook) override;
  void remove_parent_hook(platform::NativeWindow parent) override;
  std::optional<platform::ClientRect> client_rect(platform::NativeWindow parent) override;
  std::uint32_t dpi(platform::NativeWindow parent) override;
  platform::ScreenPoint screen_to_client(platform::NativeWindow parent, platform::ScreenPoint point) override;

 private:
  std::map<platform::NativeWindow, Overlay> overlays_;
  std::map<platform::NativeWindow, platform::ParentHook> hooks_;
  std::map<platform::NativeWindow, std::optional<platform::ClientRect>> rects_;
  std::map<platform::NativeWindow, std::uint32_t> dpis_;
  std::map<platform::NativeWindow, platform::ScreenPoint> origins_;
  std::vector<std::string> requests_;
  bool fail_next_create_ = false;
};

// Process-wide unique native names, so that no two test windows ever share one.
platform::NativeWindow next_native_window();

}  // namespace quorvane::testing
