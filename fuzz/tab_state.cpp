// A Notepad tab-state file of any bytes: a record or the import's failure text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/unicode_text.hpp"
#include "notepad_import/tab_state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto record = quorvane::parse_tab_state(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!record) {
    if (record.error().empty()) std::abort();
  } else if (!quorvane::is_valid_utf8(record->text) || (record->path && !quorvane::is_valid_utf8(*record->path))) {
    std::abort();
  }
  return 0;
}
