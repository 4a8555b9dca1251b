/*
 * Plays the window system in memory, with maps keyed by window for overlays, parent hooks and the
 * geometry of parents. The host registers procedures and hooks here, and a test later fires them
 * through send and send_parent. Creating, placing, destroying and hooking also leave text lines,
 * which take_requests hands over. The maps have no lock, so calls on one object must not overlap
 * between threads.
 */
#include "support/scripted_overlay_windows.hpp"

#include <atomic>
#include <utility>

#include "core/str_cat.hpp"

namespace quorvane::testing {

using platform::NativeWindow;

NativeWindow next_native_window() {
  // Counting starts above zero because create_overlay returns 0 for failure. The counter is atomic
  // and shared by all callers, so separate test objects get distinct handles too.
  static std::atomic<NativeWindow> next{0x1000};
  return next++;
}

void ScriptedOverlayWindows::set_client_rect(NativeWindow parent, std::optional<platform::ClientRect> rect) {
  // Storing an empty optional differs from having no entry: client_rect then reports no rectangle
  // instead of its default.
  rects_[parent] = rect;
}
void ScriptedOverlayWindows::set_dpi(NativeWindow parent, std::uint32_t dpi) { dpis_[parent] = dpi; }
void ScriptedOverlayWindows::set_origin(NativeWindow parent, platform::ScreenPoint origin) { origins_[parent] = origin; }
void ScriptedOverlayWindows::fail_next_create() { fail_next_create_ = true; }

std::intptr_t ScriptedOverlayWindows::send(NativeWindow overlay, std::uint32_t message, std::intptr_t lparam) {
  auto it = overlays_.find(overlay);
  if (it == overlays_.end()) return 0;
  auto procedure = it->second.procedure;  // the procedure may destroy its own overlay
  return procedure(overlay, message, 0, lparam);
}

void ScriptedOverlayWindows::send_parent(NativeWindow parent, std::uint32_t message) {
  auto it = hooks_.find(parent);
  if (it == hooks_.end()) return;
  // Called through a copy, since the hook may remove or replace itself while it runs.
  auto hook = it->second;
  hook(parent, message);
}

// Empties the log, so the next call returns only what was requested since.
std::vector<std::string> ScriptedOverlayWindows::take_requests() { return std::exchange(requests_, {}); }

std::optional<NativeWindow> ScriptedOverlayWindows::overlay_of(NativeWindow parent) const {
  // The map is ordered by handle, so with several overlays on one parent the lowest handle wins,
  // which is the one created first.
  for (const auto& [overlay, o] : overlays_)
    if (o.parent == parent) return overlay;
  return std::nullopt;
}

NativeWindow ScriptedOverlayWindows::create_overlay(NativeWindow parent, platform::OverlayProcedure procedure) {
  // The exchange disarms the flag as it reads it, so exactly one creation fails.
  if (std::exchange(fail_next_create_, false)) {
    requests_.push_back(str_cat("create failed on ", parent));
    return 0;
  }
  NativeWindow overlay = next_native_window();
  overlays_[overlay] = Overlay{parent, std::move(procedure)};
  requests_.push_back(str_cat("create ", overlay, " on ", parent));
  return overlay;
}

void ScriptedOverlayWindows::destroy_overlay(NativeWindow overlay) {
  // The request is logged even for an unknown handle, where the erase does nothing; this makes a
  // repeated destroy visible to the test.
  requests_.push_back(str_cat("destroy ", overlay));
  overlays_.erase(overlay);
}

void ScriptedOverlayWindows::place_overlay(NativeWindow overlay, std::int32_t x, std::int32_t y, std::uint32_t width,
                                           std::uint32_t height) {
  requests_.push_back(str_cat("place ", overlay, " ", width, "x", height, " at ", x, ",", y));
  if (auto it = overlays_.find(overlay); it != overlays_.end()) {
    it->second.x = x;
    it->second.y = y;
    it->second.width = width;
    it->second.height = height;
  }
}

void ScriptedOverlayWindows::track_leave(NativeWindow) {}

void ScriptedOverlayWindows::set_parent_hook(NativeWindow parent, platform::ParentHook hook) {
  requests_.push_back(str_cat("hook ", parent));
  hooks_[parent] = std::move(hook);
}

void ScriptedOverlayWindows::remove_parent_hook(NativeWindow parent) {
  requests_.push_back(str_cat("unhook ", parent));
  hooks_.erase(parent);
}

std::optional<platform::ClientRect> ScriptedOverlayWindows::client_rect(NativeWindow parent) {
  auto it = rects_.find(parent);
  // A parent without an entry gets the default; wrapping it in an optional gives both branches the
  // same type.
  return it == rects_.end() ? std::optional(platform::ClientRect{0, 0, 1280, 800}) : it->second;
}

std::uint32_t ScriptedOverlayWindows::dpi(NativeWindow parent) {
  auto it = dpis_.find(parent);
  return it == dpis_.end() ? 96 : it->second;
}

platform::ScreenPoint ScriptedOverlayWindows::screen_to_client(NativeWindow parent, platform::ScreenPoint point) {
  auto it = origins_.find(parent);
  // Without a set origin the parent counts as lying at 0,0. With origin 100,50 the screen point
  // 130,70 becomes 30,20.
  if (it == origins_.end()) return point;
  return {point.x - it->second.x, point.y - it->second.y};
}

}  // namespace quorvane::testing
