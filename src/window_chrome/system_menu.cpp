/*
 * Shows a window's system menu and carries out the choice, across two threads. The calling thread
 * posts a job to the main thread and waits on a future; the job builds the items from the window's
 * state and opens the menu. Its callback posts the chosen command as a further job and then
 * fulfils the promise, so the caller learns that the menu was dealt with, not how the command
 * went.
 */
#include "window_chrome/system_menu.hpp"

#include <memory>

#include "window_chrome/screen_point.hpp"

namespace quorvane {

std::vector<SystemMenuItem> system_menu_items(bool maximized, const platform::WindowAbilities& abilities) {
  return {
      {kScRestore, "Restore", maximized},
      {kScMove, "Move", !maximized},
      {kScSize, "Size", !maximized},
      {kScMinimize, "Minimize", abilities.minimizable},
      {kScMaximize, "Maximize", !maximized},
      {kScClose, "Close", abilities.closable},
  };
}

// Results are dropped because the answer does not depend on them; an unknown number does nothing.
void carry_out_system_command(platform::Shell& shell, const std::string& label, std::uint32_t command) {
  switch (command) {
    case kScRestore:
      (void)shell.unmaximize(label);
      break;
    case kScMove:
      (void)shell.begin_keyboard_move(label);
      break;
    case kScSize:
      (void)shell.begin_keyboard_resize(label);
      break;
    case kScMinimize:
      (void)shell.minimize(label);
      break;
    case kScMaximize:
      (void)shell.maximize(label);
      break;
    case kScClose:
      (void)shell.close(label);  // the window's ordinary close request
      break;
    default:
      break;
  }
}

void system_menu_popup(platform::Shell& shell, const std::string& label, std::promise<MenuAnswer> answer) {
  // The handle itself is not used: the call is made so that its error can end the job first.
  if (auto native = shell.native_window(label); !native) return answer.set_value(std::unexpected(native.error()));
  // Read when the job runs, not when the icon was clicked.
  auto pointer = shell.pointer_position();
  if (!pointer) return answer.set_value(std::unexpected(pointer.error()));
  auto geometry = shell.geometry(label);
  auto abilities = shell.window_abilities(label);
  if (!geometry || !abilities) return answer.set_value(std::unexpected(std::string(kWindowMenuUnavailable)));

  std::vector<platform::MenuItem> items;
  for (const auto& item : system_menu_items(geometry->maximized, *abilities)) {
    if (item.command == kScClose) items.push_back({});  // a separator before Close
    // The number travels as decimal text, kScClose as "61536", and the callback parses it back.
    items.push_back({std::to_string(item.command), item.label, item.enabled});
  }
  // The menu's top-left corner at the pointer, given inside the window in logical pixels.
  double scale = geometry->scale > 0 ? geometry->scale : 1.0;
  // With the pointer at 700, the window at 100 and a scale of 1.5, x is 600 / 1.5 = 400.
  double x = (static_cast<double>(to_screen_coordinate(pointer->x)) - geometry->x) / scale;
  double y = (static_cast<double>(to_screen_coordinate(pointer->y)) - geometry->y) / scale;
  // A promise can only be moved, so it is shared between the callback and the failure path below.
  auto shared = std::make_shared<std::promise<MenuAnswer>>(std::move(answer));
  auto shown = shell.popup_menu(label, items, x, y, [&shell, label, shared](std::optional<std::string> chosen) {
    // A menu closed without a choice becomes 0, which posts nothing but still answers success.
    std::uint32_t command = chosen ? static_cast<std::uint32_t>(std::stoul(*chosen)) : 0;
    if (command != 0) shell.post_to_main([&shell, label, command] { carry_out_system_command(shell, label, command); });
    shared->set_value({});
  });
  // A promise takes one value, so this relies on popup_menu not running the callback when it
  // reports failure.
  if (!shown) shared->set_value(std::unexpected(shown.error()));
}

MenuAnswer show_system_menu_blocking(std::future<MenuAnswer> answer) {
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return std::unexpected(std::string(kClosedChannel));
  }
}

// Must not be called on the main thread, which would then wait for a job that only it can run.
MenuAnswer show_system_menu(platform::Shell& shell, const std::string& label) {
  std::promise<MenuAnswer> answer;
  auto received = answer.get_future();
  auto job = std::make_shared<std::promise<MenuAnswer>>(std::move(answer));
  shell.post_to_main([&shell, label, job] { system_menu_popup(shell, label, std::move(*job)); });
  return show_system_menu_blocking(std::move(received));
}

}  // namespace quorvane
