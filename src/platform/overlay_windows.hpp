#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quorvane::platform {

// A native window as the window-system layer names it; 0 names none.
using NativeWindow = std::uintptr_t;

// The window messages that the title-bar overlay's decisions are written
// against, in the numbering of the desktop platform they come from. The native
// backend translates its own pointer and window events into these.
namespace window_message {
inline constexpr std::uint32_t kCreate = 0x0001;
inline constexpr std::uint32_t kSize = 0x0005;
inline constexpr std::uint32_t kClose = 0x0010;
inline constexpr std::uint32_t kNcDestroy = 0x0082;
inline constexpr std::uint32_t kNcHitTest = 0x0084;
inline constexpr std::uint32_t kNcMouseMove = 0x00A0;
inline constexpr std::uint32_t kNcLeftButtonDown = 0x00A1;
inline constexpr std::uint32_t kNcLeftButtonUp = 0x00A2;
inline constexpr std::uint32_t kNcMouseLeave = 0x02A2;
inline constexpr std::uint32_t kDpiChanged = 0x02E0;
}  // namespace window_message

// The hit-test answer that marks the maximise button.
inline constexpr std::intptr_t kHitMaxButton = 9;

// A screen point packed as the pointer messages carry it: x in the low 16 bits,
// y in the next 16, each a signed 16-bit value.
inline std::intptr_t pack_point(std::int32_t x, std::int32_t y) {
  auto low = static_cast<std::uint16_t>(static_cast<std::int16_t>(x));
  auto high = static_cast<std::uint16_t>(static_cast<std::int16_t>(y));
  return static_cast<std::intptr_t>(static_cast<std::uint32_t>(low) | (static_cast<std::uint32_t>(high) << 16));
}

struct ClientRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

struct ScreenPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// The overlay's window procedure: the overlay, the message, its two arguments; answers the message's result.
using OverlayProcedure =
    std::function<std::intptr_t(NativeWindow overlay, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam)>;
// Sees every message of a parent window before the window itself does.
using ParentHook = std::function<void(NativeWindow parent, std::uint32_t message)>;

// Small input-only child windows laid over a top-level window, and a hook on
// that window's own messages. Main thread only; results that nothing depends on
// are not reported.
class OverlayWindows {
 public:
  virtual ~OverlayWindows() = default;

  // A child of `parent`, sized 0 x 0 until placed, whose messages go to
  // `procedure`; 0 when it cannot be made.
  virtual NativeWindow create_overlay(NativeWindow parent, OverlayProcedure procedure) = 0;
  virtual void destroy_overlay(NativeWindow overlay) = 0;
  // Moves, sizes, shows and raises the overlay above its siblings (physical pixels).
  virtual void place_overlay(NativeWindow overlay, std::int32_t x, std::int32_t y, std::uint32_t width,
                             std::uint32_t height) = 0;
  // Asks for one leave message once the pointer leaves the overlay.
  virtual void track_leave(NativeWindow overlay) = 0;

  // One hook per parent; setting it again replaces it.
  virtual void set_parent_hook(NativeWindow parent, ParentHook hook) = 0;
  virtual void remove_parent_hook(NativeWindow parent) = 0;

  virtual std::optional<ClientRect> client_rect(NativeWindow parent) = 0;
  virtual std::uint32_t dpi(NativeWindow parent) = 0;
  virtual ScreenPoint screen_to_client(NativeWindow parent, ScreenPoint point) = 0;

  // What the overlay's decisions keep for this window system: made by them on
  // first use (main thread) and dropped with it.
  std::shared_ptr<void>& decisions_state() { return decisions_state_; }

 private:
  std::shared_ptr<void> decisions_state_;
};

}  // namespace quorvane::platform
