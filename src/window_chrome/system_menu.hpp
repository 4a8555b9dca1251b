#pragma once

#include <cstdint>
#include <expected>
#include <future>
#include <string>
#include <vector>

#include "platform/shell.hpp"

namespace quorvane {

// The window menu's commands, numbered as the desktop platform's system commands.
inline constexpr std::uint32_t kScSize = 0xF000;
inline constexpr std::uint32_t kScMove = 0xF010;
inline constexpr std::uint32_t kScMinimize = 0xF020;
inline constexpr std::uint32_t kScMaximize = 0xF030;
inline constexpr std::uint32_t kScClose = 0xF060;
inline constexpr std::uint32_t kScRestore = 0xF120;

inline constexpr const char* kWindowMenuUnavailable = "Window menu is unavailable";
inline constexpr const char* kClosedChannel = "receiving on a closed channel";

struct SystemMenuItem {
  std::uint32_t command = 0;
  std::string label;
  bool enabled = true;
  bool operator==(const SystemMenuItem&) const = default;
};

// Restore, Move, Size, Minimize, Maximize, Close: the first four by the
// maximised state; Minimize and Close as the window allows them.
std::vector<SystemMenuItem> system_menu_items(bool maximized, const platform::WindowAbilities& abilities);

using MenuAnswer = std::expected<void, std::string>;

// On the main thread: shows the window's menu at the pointer; the answer goes
// through `answer` once the menu has closed and the chosen command was posted.
void system_menu_popup(platform::Shell& shell, const std::string& label, std::promise<MenuAnswer> answer);

// Carries out a chosen command as the window's own menu would (main thread).
void carry_out_system_command(platform::Shell& shell, const std::string& label, std::uint32_t command);

// The wait, on the blocking pool: the job's answer, or the closed channel's text.
MenuAnswer show_system_menu_blocking(std::future<MenuAnswer> answer);

// The whole command, from a blocking-pool thread.
MenuAnswer show_system_menu(platform::Shell& shell, const std::string& label);

}  // namespace quorvane
