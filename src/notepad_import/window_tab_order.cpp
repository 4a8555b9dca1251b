/*
 * Works out the order of tabs from the window-state files in a listing, and sorts tab keys by such
 * an order. File contents come through the caller's reader, and a file that cannot be used is
 * passed over so that the rest still count.
 */
#include "notepad_import/window_tab_order.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "notepad_import/window_state.hpp"

namespace quorvane {

// "a.0.bin" and "a.1.bin" both give "a", which makes them rivals for one window's record.
std::string_view state_file_stem(std::string_view name) { return name.substr(0, name.find('.')); }

std::vector<std::string> window_tab_order(std::span<const ListedStateFile> listing, const StateFileReader& read) {
  // The map's order fixes the order of the windows, whatever the listing's order; std::less<> lets
  // a string_view be looked up without a copy.
  std::map<std::string, WindowStateRecord, std::less<>> windows;
  for (const ListedStateFile& file : listing) {
    if (file.name.size() < 4 || !file.name.ends_with(".bin")) continue;
    // The size the listing reports is tested first, so a huge file is never loaded.
    if (file.size > max_window_state_bytes) continue;
    const std::optional<std::string> bytes = read(file.path);
    if (!bytes) continue;
    auto record = parse_window_state(*bytes);
    if (!record) continue;
    const std::string_view stem = state_file_stem(file.name);
    auto existing = windows.find(stem);
    if (existing == windows.end()) {
      windows.emplace(std::string(stem), std::move(*record));
    } else if (existing->second.sequence < record->sequence) {
      existing->second = std::move(*record);
    }
  }
  std::vector<std::string> order;
  for (auto& [stem, record] : windows) {
    order.insert(order.end(), std::make_move_iterator(record.keys.begin()), std::make_move_iterator(record.keys.end()));
  }
  return order;
}

std::vector<std::string> order_tab_keys(std::vector<std::string> keys, std::span<const std::string> tab_order) {
  std::unordered_map<std::string_view, std::size_t> first_position;
  // try_emplace keeps the first position of a key that appears twice, as when two windows list it.
  for (std::size_t index = 0; index < tab_order.size(); ++index) first_position.try_emplace(tab_order[index], index);
  const std::size_t absent = tab_order.size();
  auto rank = [&](const std::string& key) {
    auto found = first_position.find(key);
    return found == first_position.end() ? absent : found->second;
  };
  // Gives keys of equal rank a fixed order, which the stable sort then keeps. Keys d, b, a, c with
  // tab order c, a become c, a, b, d.
  std::sort(keys.begin(), keys.end());
  std::stable_sort(keys.begin(), keys.end(),
                   [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
  return keys;
}

}  // namespace quorvane
