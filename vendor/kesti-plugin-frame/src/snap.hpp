#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "kesti-plugin-frame/src/error.hpp"
#include "platform/overlay_windows.hpp"
#include "platform/shell.hpp"

// The snap-layout overlay: an input-only child laid over the page's maximise
// button that reports the pointer over it to the page as events.
namespace kesti_frame {

using quorvane::platform::NativeWindow;

inline constexpr const char* kSnapMouseMove = "kesti-frame://snap/mousemove";
inline constexpr const char* kSnapMouseEnter = "kesti-frame://snap/mouseenter";
inline constexpr const char* kSnapMouseLeave = "kesti-frame://snap/mouseleave";
inline constexpr const char* kSnapMouseDown = "kesti-frame://snap/mousedown";
inline constexpr const char* kSnapMouseUp = "kesti-frame://snap/mouseup";
inline constexpr const char* kSnapClick = "kesti-frame://snap/click";

struct OverlayPlacement {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const OverlayPlacement&) const = default;
};

// Where the overlay goes for a button of `width` x `height` at 96 DPI, `index`
// buttons from the right edge of `client`, at `dpi`.
OverlayPlacement overlay_placement(const quorvane::platform::ClientRect& client, std::uint32_t dpi,
                                   std::uint32_t height, std::uint32_t width, std::uint32_t index);

struct SnapState {
  std::function<void(std::string_view)> on_event;
  std::function<void(std::int32_t, std::int32_t)> on_move;
  NativeWindow overlay = 0;
  std::uint32_t height = 0;
  std::uint32_t width = 0;
  std::uint32_t index = 0;
  std::int32_t last_x = 0;
  std::int32_t last_y = 0;
  bool hovering = false;
  bool pressed = false;
};

// The per-parent table with the overlay's window procedure and the parent's
// hook. Main thread only; the mutex exists because the table is one shared
// value. Callbacks run under it, so they may only emit events.
class SnapOverlays {
 public:
  explicit SnapOverlays(quorvane::platform::OverlayWindows& native) : native_(native) {}
  SnapOverlays(const SnapOverlays&) = delete;
  SnapOverlays& operator=(const SnapOverlays&) = delete;

  void install(NativeWindow parent, std::uint32_t height, std::uint32_t width, std::uint32_t index,
               std::function<void(std::string_view)> on_event, std::function<void(std::int32_t, std::int32_t)> on_move);
  void remove(NativeWindow parent);
  void position(NativeWindow parent);
  void emit(NativeWindow parent, std::string_view name);
  std::optional<NativeWindow> find_parent(NativeWindow overlay);

  // The overlay's window procedure and the parent's hook; no failure leaves them.
  std::intptr_t overlay_procedure(NativeWindow overlay, std::uint32_t message, std::uintptr_t wparam,
                                  std::intptr_t lparam) noexcept;
  void parent_message(NativeWindow parent, std::uint32_t message) noexcept;

  // Copies of an entry and the number of entries, for tests.
  std::optional<SnapState> entry(NativeWindow parent) const;
  std::size_t size() const;

  quorvane::platform::OverlayWindows& native() { return native_; }

 private:
  std::intptr_t pointer_message(NativeWindow overlay, std::uint32_t message, std::intptr_t lparam);

  quorvane::platform::OverlayWindows& native_;
  mutable std::mutex mutex_;
  std::map<NativeWindow, SnapState> states_;
};

// The table of one native window system (one per process in practice; tests
// make shells of their own). Made on first use.
SnapOverlays& snap_states(quorvane::platform::OverlayWindows& native);

// Hand installation or removal to the main thread and return at once.
std::expected<void, FrameError> schedule_snap_overlay_window(quorvane::platform::Shell& shell, std::string_view label,
                                                             std::uint32_t height, std::uint32_t width,
                                                             std::uint32_t index);
// The web-view variant: a window's web view is reached by the window's label here.
std::expected<void, FrameError> schedule_snap_overlay_webview(quorvane::platform::Shell& shell, std::string_view label,
                                                              std::uint32_t height, std::uint32_t width,
                                                              std::uint32_t index);
std::expected<void, FrameError> schedule_snap_overlay_removal(quorvane::platform::Shell& shell, std::string_view label);

}  // namespace kesti_frame
