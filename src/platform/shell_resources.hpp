#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/shell.hpp"

namespace quorvane::platform {

// Images and menus that pages made through the shell's operations, kept until
// the page closes them or its window goes. A page reaches only its own. Any thread.
class ShellResources {
 public:
  std::uint32_t add_image(std::string_view owner, RgbaImage image);
  std::uint32_t add_menu(std::string_view owner, std::vector<MenuItem> items);
  std::optional<RgbaImage> image(std::string_view owner, std::uint32_t id) const;
  std::optional<std::vector<MenuItem>> menu(std::string_view owner, std::uint32_t id) const;
  // False when the owner holds no resource of that id.
  bool close(std::string_view owner, std::uint32_t id);
  void forget(std::string_view owner);
  std::size_t count(std::string_view owner) const;

 private:
  struct Entry {
    std::string owner;
    std::variant<RgbaImage, std::vector<MenuItem>> value;
  };
  const Entry* find(std::string_view owner, std::uint32_t id) const;

  mutable std::mutex mutex_;
  std::uint32_t next_id_ = 1;
  std::map<std::uint32_t, Entry> entries_;
};

// A label in the "&" access-key convention of MenuItem, written in GTK's
// mnemonic convention: "&x" becomes "_x", "&&" a plain "&", and a plain "_" is
// doubled so that it stays visible.
std::string mnemonic_label(std::string_view label);

}  // namespace quorvane::platform
