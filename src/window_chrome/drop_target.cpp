/*
 * Finds which of the program's windows lies under the pointer and writes the answer as JSON. A
 * window must both own the native handle found at that point and contain the point in its
 * geometry; if none does, the answer keeps its outside default and carries only the screen
 * position.
 */
#include "window_chrome/drop_target.hpp"

#include "window_chrome/screen_point.hpp"
#include "window_chrome/tab_preview_state.hpp"

namespace quorvane {

void serialize_drop_target(std::string& out, const DropTarget& t) {
  // A number that is not finite is written as null, so the text stays valid JSON.
  auto number = [](double value) { return platform::Json(value).dump(); };
  out += "{\"target\":";
  // Invalid UTF-8 in a label is replaced instead of making dump throw.
  out += t.target ? platform::Json(*t.target).dump(-1, ' ', false, platform::Json::error_handler_t::replace) : "null";
  out += ",\"x\":" + number(t.x);
  out += ",\"titleBar\":";
  out += t.title_bar ? "true" : "false";
  out += ",\"outside\":";
  out += t.outside ? "true" : "false";
  out += ",\"screenX\":" + number(t.screen_x);
  out += ",\"screenY\":" + number(t.screen_y) + "}";
}

std::expected<DropTarget, std::string> tab_drop_target(platform::Shell& shell) {
  auto pointer = shell.pointer_position();
  if (!pointer) return std::unexpected(pointer.error());
  const double px = pointer->x, py = pointer->y;
  auto under = shell.window_at(to_screen_coordinate(px), to_screen_coordinate(py));
  if (!under) return std::unexpected(under.error());
  for (const auto& label : shell.window_labels()) {
    if (label == kTabPreviewLabel) continue;
    auto native = shell.native_window(label);
    if (!native) return std::unexpected(native.error());
    // A zero handle is skipped, or it could match a zero answer for the point.
    if (*native == 0 || *native != *under) continue;
    auto g = shell.geometry(label);
    if (!g) return std::unexpected("window `" + label + "` not found");
    const double ox = g->x, oy = g->y, w = g->width, h = g->height;
    // The right and bottom edges are excluded: a window at 100 with width 800 takes 100 up to, but
    // not including, 900.
    if (!(ox <= px && oy <= py && px < ox + w && py < oy + h)) continue;
    const double s = g->scale > 0 ? g->scale : 1.0;
    DropTarget answer;
    answer.target = label;
    answer.x = (px - ox) / s;
    const double v = (py - oy) / s;
    // At scale 2 and width 1600 the buttons begin at 800 - 138 = 662, so a pointer 1300 pixels in,
    // x = 650, still counts.
    answer.title_bar = v >= 0 && v < kTitleBarBand && answer.x < w / s - kCaptionButtonsWidth;
    answer.outside = false;
    answer.screen_x = px;
    answer.screen_y = py;
    return answer;
  }
  DropTarget none;
  none.screen_x = px;
  none.screen_y = py;
  return none;
}

}  // namespace quorvane
