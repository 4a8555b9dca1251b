/*
 * Keeps a native overlay window at its parent's top right and turns pointer messages on it into
 * page events. The schedule functions resolve a label to a handle, then post the work to the main
 * thread, where the table is changed. After that two message streams drive it: the overlay's
 * procedure finds the parent and emits events, while the parent's hook moves or removes the
 * overlay. The methods share one map under a non-recursive mutex, so a method must release it
 * before calling another that locks.
 */
#include "kesti-plugin-frame/src/snap.hpp"

#include <memory>
#include <vector>

namespace kesti_frame {

using quorvane::platform::ClientRect;
using quorvane::platform::OverlayWindows;
using quorvane::platform::ScreenPoint;
namespace message = quorvane::platform::window_message;

namespace {

// Rounds to the nearest pixel, 48 being half of 96, in 64 bits so the product can't overflow. A
// length of 46 at 120 DPI gives (5520 + 48) / 96 = 58. A zero length still gives 1.
std::uint32_t scaled(std::uint32_t length, std::uint32_t dpi) {
  std::uint64_t value = (static_cast<std::uint64_t>(length) * dpi + 48) / 96;
  return value < 2 ? 1u : static_cast<std::uint32_t>(value);
}

// Going through a signed 16-bit type keeps the sign: 0xFFF6 becomes -10, not 65526. Screen
// positions left of or above the primary monitor are negative.
std::int32_t low_word(std::intptr_t lparam) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uintptr_t>(lparam) & 0xFFFF));
}
std::int32_t high_word(std::intptr_t lparam) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((static_cast<std::uintptr_t>(lparam) >> 16) & 0xFFFF));
}

}  // namespace

// Counts back from the right edge in whole scaled widths, so the rounding is the same for each
// index. With right 800, width 46, 120 DPI and index 1, the width is 58, the offset 116 and x 684.
OverlayPlacement overlay_placement(const ClientRect& client, std::uint32_t dpi, std::uint32_t height,
                                   std::uint32_t width, std::uint32_t index) {
  OverlayPlacement placement;
  placement.width = scaled(width, dpi);
  placement.height = scaled(height, dpi);
  // Signed 32-bit arithmetic, wrapping as the native call would see it.
  auto offset = static_cast<std::uint32_t>((static_cast<std::uint64_t>(index) + 1) * placement.width);
  placement.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(client.right) - offset);
  placement.y = 0;
  return placement;
}

void SnapOverlays::install(NativeWindow parent, std::uint32_t height, std::uint32_t width, std::uint32_t index,
                           std::function<void(std::string_view)> on_event,
                           std::function<void(std::int32_t, std::int32_t)> on_move) {
  // Created before the mutex is taken, because a pointer message delivered during creation would
  // reach find_parent, which locks it.
  NativeWindow overlay = native_.create_overlay(
      parent, [this](NativeWindow window, std::uint32_t msg, std::uintptr_t wparam, std::intptr_t lparam) {
        return overlay_procedure(window, msg, wparam, lparam);
      });
  if (overlay == 0) return;  // the callbacks go with this frame; an existing overlay stays
  {
    std::lock_guard lock(mutex_);
    // The old entry has to leave the map first, since emplace keeps an existing key's value and
    // the new state would be lost.
    if (auto old = states_.extract(parent)) {
      native_.remove_parent_hook(parent);
      native_.destroy_overlay(old.mapped().overlay);
    }
    SnapState state;
    state.on_event = std::move(on_event);
    state.on_move = std::move(on_move);
    state.overlay = overlay;
    state.height = height;
    state.width = width;
    state.index = index;
    states_.emplace(parent, std::move(state));
  }
  // Set once the entry exists and the lock is free: position takes the mutex itself and needs the
  // entry to find the overlay.
  native_.set_parent_hook(parent, [this](NativeWindow window, std::uint32_t msg) { parent_message(window, msg); });
  position(parent);
}

void SnapOverlays::remove(NativeWindow parent) {
  native_.remove_parent_hook(parent);
  std::lock_guard lock(mutex_);
  if (auto old = states_.extract(parent)) native_.destroy_overlay(old.mapped().overlay);
}

void SnapOverlays::position(NativeWindow parent) {
  std::lock_guard lock(mutex_);
  auto it = states_.find(parent);
  if (it == states_.end()) return;
  auto client = native_.client_rect(parent);
  if (!client) return;
  // The stored sizes stay at 96 DPI and are scaled anew each time, so rounding doesn't build up
  // across DPI changes.
  auto placement = overlay_placement(*client, native_.dpi(parent), it->second.height, it->second.width,
                                     it->second.index);
  native_.place_overlay(it->second.overlay, placement.x, placement.y, placement.width, placement.height);
}

void SnapOverlays::emit(NativeWindow parent, std::string_view name) {
  std::lock_guard lock(mutex_);
  if (auto it = states_.find(parent); it != states_.end() && it->second.on_event) it->second.on_event(name);
}

std::optional<NativeWindow> SnapOverlays::find_parent(NativeWindow overlay) {
  std::lock_guard lock(mutex_);
  for (const auto& [parent, state] : states_)
    if (state.overlay == overlay) return parent;
  return std::nullopt;
}

std::optional<SnapState> SnapOverlays::entry(NativeWindow parent) const {
  std::lock_guard lock(mutex_);
  auto it = states_.find(parent);
  if (it == states_.end()) return std::nullopt;
  return it->second;
}

std::size_t SnapOverlays::size() const {
  std::lock_guard lock(mutex_);
  return states_.size();
}

std::intptr_t SnapOverlays::overlay_procedure(NativeWindow overlay, std::uint32_t msg, std::uintptr_t,
                                              std::intptr_t lparam) noexcept {
  // An exception leaving a noexcept function would terminate the process, so a failure becomes 0.
  try {
    switch (msg) {
      case message::kCreate:
        return 0;
      case message::kNcHitTest:
        // On Windows this answer marks the area as the maximise button, which brings up snap
        // layouts and makes pointer input arrive as the non-client messages below.
        return quorvane::platform::kHitMaxButton;
      case message::kNcMouseMove:
      case message::kNcLeftButtonDown:
      case message::kNcLeftButtonUp:
      case message::kNcMouseLeave:
        return pointer_message(overlay, msg, lparam);
      default:
        return 0;  // default processing: nothing of ours
    }
  } catch (...) {
    return 0;
  }
}

std::intptr_t SnapOverlays::pointer_message(NativeWindow overlay, std::uint32_t msg, std::intptr_t lparam) {
  auto parent = find_parent(overlay);
  if (!parent) return 0;
  // Events go out after the lock is released; emit() takes it again.
  switch (msg) {
    case message::kNcMouseMove: {
      // Non-client messages carry screen coordinates, while the page needs a point relative to the
      // parent's client area.
      ScreenPoint point = native_.screen_to_client(*parent, {low_word(lparam), high_word(lparam)});
      std::unique_lock lock(mutex_);
      auto it = states_.find(*parent);
      if (it != states_.end()) {
        SnapState& state = it->second;
        // Repeats at the same point are dropped. A leave doesn't reset the last point, so
        // re-entering exactly there gives mouseenter without mousemove.
        if (point.x != state.last_x || point.y != state.last_y) {
          state.last_x = point.x;
          state.last_y = point.y;
          if (state.on_move) state.on_move(point.x, point.y);
        }
        // A new point is reported before the enter event. The flag holds back further enters until
        // a leave clears it.
        if (!state.hovering) {
          state.hovering = true;
          lock.unlock();
          emit(*parent, kSnapMouseEnter);
          native_.track_leave(overlay);
          return 0;
        }
      }
      // Asked for on every move, since Windows drops a leave request once it has been delivered.
      native_.track_leave(overlay);
      return 0;
    }
    case message::kNcLeftButtonDown: {
      {
        std::lock_guard lock(mutex_);
        if (auto it = states_.find(*parent); it != states_.end()) it->second.pressed = true;
      }
      emit(*parent, kSnapMouseDown);
      return 0;
    }
    case message::kNcLeftButtonUp: {
      bool was_pressed = false;
      {
        std::lock_guard lock(mutex_);
        // Reads and clears the press in one step. Down then up gives mouseup and click; down,
        // leave, up gives mouseup alone, because the leave cleared the flag.
        if (auto it = states_.find(*parent); it != states_.end()) was_pressed = std::exchange(it->second.pressed, false);
      }
      emit(*parent, kSnapMouseUp);
      if (was_pressed) emit(*parent, kSnapClick);
      return 0;
    }
    default: {  // leave
      {
        std::lock_guard lock(mutex_);
        if (auto it = states_.find(*parent); it != states_.end()) it->second.hovering = it->second.pressed = false;
      }
      emit(*parent, kSnapMouseLeave);
      return 0;
    }
  }
}

void SnapOverlays::parent_message(NativeWindow parent, std::uint32_t msg) noexcept {
  try {
    if (msg == message::kSize || msg == message::kDpiChanged) position(parent);
    // The overlay goes before the window learns of the close, even if the close is refused.
    if (msg == message::kClose) remove(parent);
    // A parent gone without a close must not leave an entry that a later window could meet.
    if (msg == message::kNcDestroy) remove(parent);
  } catch (...) {
  }
}

SnapOverlays& snap_states(OverlayWindows& native) {
  auto& slot = native.decisions_state();
  // The slot owns the table for later calls. The static cast below is unchecked, so nothing but a
  // SnapOverlays may be stored there.
  if (!slot) slot = std::make_shared<SnapOverlays>(native);
  return *std::static_pointer_cast<SnapOverlays>(slot);
}

namespace {

std::expected<NativeWindow, FrameError> overlay_parent(quorvane::platform::Shell& shell, std::string_view label) {
  auto handle = shell.native_window(label);
  if (!handle) return std::unexpected(FrameError(std::move(handle.error())));
  if (*handle == 0 || !shell.overlay_windows()) return std::unexpected(FrameError(kNeedsNativeHandle));
  return *handle;
}

}  // namespace

std::expected<void, FrameError> schedule_snap_overlay_window(quorvane::platform::Shell& shell, std::string_view label,
                                                             std::uint32_t height, std::uint32_t width,
                                                             std::uint32_t index) {
  auto parent = overlay_parent(shell, label);
  if (!parent) return std::unexpected(std::move(parent.error()));
  // The label is copied because the caller's view may be gone when the task runs; the shell is
  // held by reference and must outlive both the task and the callbacks. Success means only that
  // the task was handed over.
  shell.post_to_main([&shell, target = std::string(label), parent = *parent, height, width, index] {
    auto* native = shell.overlay_windows();
    if (!native) return;
    auto on_event = [&shell, target](std::string_view name) { (void)shell.emit_to(target, name, nullptr); };
    auto on_move = [&shell, target](std::int32_t x, std::int32_t y) {
      (void)shell.emit_to(target, kSnapMouseMove, quorvane::platform::Json::array({x, y}));
    };
    snap_states(*native).install(parent, height, width, index, on_event, on_move);
  });
  return {};
}

std::expected<void, FrameError> schedule_snap_overlay_webview(quorvane::platform::Shell& shell, std::string_view label,
                                                              std::uint32_t height, std::uint32_t width,
                                                              std::uint32_t index) {
  return schedule_snap_overlay_window(shell, label, height, width, index);
}

std::expected<void, FrameError> schedule_snap_overlay_removal(quorvane::platform::Shell& shell, std::string_view label) {
  auto parent = overlay_parent(shell, label);
  if (!parent) return std::unexpected(std::move(parent.error()));
  // The handle is captured, not the label, so the removal targets the window the label named at
  // call time.
  shell.post_to_main([&shell, parent = *parent] {
    if (auto* native = shell.overlay_windows()) snap_states(*native).remove(parent);
  });
  return {};
}

}  // namespace kesti_frame
