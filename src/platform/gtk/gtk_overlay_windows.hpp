#pragma once

#include <functional>
#include <map>
#include <memory>

#include "platform/overlay_windows.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkWindow GdkWindow;

namespace quorvane::platform {

// Input-only child windows over a GTK top-level window. Their pointer events
// become the overlay messages; the shell forwards its windows' own messages
// (size, close, destruction) to the parents' hooks. Main thread.
class GtkOverlayWindows final : public OverlayWindows {
 public:
  // `toplevel` finds the window widget of a native name, or null.
  explicit GtkOverlayWindows(std::function<GtkWidget*(NativeWindow)> toplevel);
  ~GtkOverlayWindows() override;
  GtkOverlayWindows(const GtkOverlayWindows&) = delete;
  GtkOverlayWindows& operator=(const GtkOverlayWindows&) = delete;

  // A message of a parent window, as the shell sees it happen.
  void parent_message(NativeWindow parent, std::uint32_t message);
  // Before the parents go.
  void destroy_all();

  NativeWindow create_overlay(NativeWindow parent, OverlayProcedure procedure) override;
  void destroy_overlay(NativeWindow overlay) override;
  void place_overlay(NativeWindow overlay, std::int32_t x, std::int32_t y, std::uint32_t width,
                     std::uint32_t height) override;
  void track_leave(NativeWindow overlay) override;
  void set_parent_hook(NativeWindow parent, ParentHook hook) override;
  void remove_parent_hook(NativeWindow parent) override;
  std::optional<ClientRect> client_rect(NativeWindow parent) override;
  std::uint32_t dpi(NativeWindow parent) override;
  ScreenPoint screen_to_client(NativeWindow parent, ScreenPoint point) override;

  struct Overlay;

 private:
  std::function<GtkWidget*(NativeWindow)> toplevel_;
  std::map<NativeWindow, std::unique_ptr<Overlay>> overlays_;
  std::map<NativeWindow, ParentHook> hooks_;
  NativeWindow next_ = 1;
  unsigned leave_check_ = 0;  // idle source that looks for a pointer left behind by a move
  static int check_leaves(void* self);
};

}  // namespace quorvane::platform
