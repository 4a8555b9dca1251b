// A Notepad window-state file of any bytes: tab keys or the import's failure text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "notepad_import/window_state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto record = quorvane::parse_window_state(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!record) {
    if (record.error().empty()) std::abort();
    return 0;
  }
  if (record->keys.size() > quorvane::max_window_tabs) std::abort();
  for (const auto& key : record->keys)
    if (key.size() != 36) std::abort();
  return 0;
}
