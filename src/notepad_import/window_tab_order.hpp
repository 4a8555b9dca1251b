#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// One entry of a state folder's listing, its name already as text.
struct ListedStateFile {
  std::string name;
  std::string path;
  std::uint64_t size = 0;  // as the listing reports it
};

// The whole file at a path, or nullopt when it cannot be read.
using StateFileReader = std::function<std::optional<std::string>(const std::string& path)>;

// A state file's name up to its first ".", or the whole name.
std::string_view state_file_stem(std::string_view name);

// The tab keys of every Notepad window in the listing, windows in stem order.
// Per stem only the file with the highest sequence counts (the first listed on
// a tie); files that are misnamed, too large, unreadable or unparsable take no
// part. Never fails: an empty answer means no order is known.
std::vector<std::string> window_tab_order(std::span<const ListedStateFile> listing, const StateFileReader& read);

// `keys` sorted byte-wise, then stably by each key's first position in
// `tab_order`; keys absent from it come last.
std::vector<std::string> order_tab_keys(std::vector<std::string> keys, std::span<const std::string> tab_order);

}  // namespace quorvane
