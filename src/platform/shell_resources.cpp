/*
 * Stores images and menus in one map under one mutex and checks the owner on each access by id, so
 * a foreign id looks like a missing one. Lookups return copies, which stay valid after the entry
 * is closed or its owner forgotten. A separate function rewrites menu labels for GTK.
 */
#include "platform/shell_resources.hpp"

namespace quorvane::platform {

// Images and menus draw from the same counter, and closing an entry doesn't give its id back.
std::uint32_t ShellResources::add_image(std::string_view owner, RgbaImage image) {
  std::lock_guard lock(mutex_);
  std::uint32_t id = next_id_++;
  entries_.emplace(id, Entry{std::string(owner), std::move(image)});
  return id;
}

std::uint32_t ShellResources::add_menu(std::string_view owner, std::vector<MenuItem> items) {
  std::lock_guard lock(mutex_);
  std::uint32_t id = next_id_++;
  entries_.emplace(id, Entry{std::string(owner), std::move(items)});
  return id;
}

// The caller must hold the mutex, which isn't recursive, and must drop the pointer before
// unlocking.
const ShellResources::Entry* ShellResources::find(std::string_view owner, std::uint32_t id) const {
  auto it = entries_.find(id);
  return it != entries_.end() && it->second.owner == owner ? &it->second : nullptr;
}

std::optional<RgbaImage> ShellResources::image(std::string_view owner, std::uint32_t id) const {
  std::lock_guard lock(mutex_);
  const Entry* e = find(owner, id);
  // A menu's id asked for as an image gives nothing.
  if (!e || !std::holds_alternative<RgbaImage>(e->value)) return std::nullopt;
  return std::get<RgbaImage>(e->value);
}

std::optional<std::vector<MenuItem>> ShellResources::menu(std::string_view owner, std::uint32_t id) const {
  std::lock_guard lock(mutex_);
  const Entry* e = find(owner, id);
  if (!e || !std::holds_alternative<std::vector<MenuItem>>(e->value)) return std::nullopt;
  return std::get<std::vector<MenuItem>>(e->value);
}

bool ShellResources::close(std::string_view owner, std::uint32_t id) {
  std::lock_guard lock(mutex_);
  if (!find(owner, id)) return false;
  entries_.erase(id);
  return true;
}

void ShellResources::forget(std::string_view owner) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const auto& entry) { return entry.second.owner == owner; });
}

std::size_t ShellResources::count(std::string_view owner) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& [id, entry] : entries_) n += entry.owner == owner;
  return n;
}

std::string mnemonic_label(std::string_view label) {
  std::string out;
  out.reserve(label.size() + 4);
  for (std::size_t i = 0; i < label.size(); ++i) {
    char c = label[i];
    if (c == '_') {
      out += "__";
    } else if (c != '&') {
      out += c;
    } else if (i + 1 < label.size() && label[i + 1] == '&') {
      // Skipping the second "&" matters: "R&&D" becomes "R&D", but without the skip it would be
      // "R&_D".
      out += '&';
      ++i;
    } else if (i + 1 < label.size()) {
      out += '_';
    }
    // A lone "&" at the end marks nothing and is not shown.
  }
  return out;
}

}  // namespace quorvane::platform
