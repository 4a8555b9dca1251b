#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvane::platform {

// UTF-8 text as UTF-16; invalid bytes become U+FFFD first.
std::u16string utf8_to_utf16(std::string_view text);

// UTF-16 as UTF-8, refusing an unpaired surrogate.
std::optional<std::string> utf16_to_utf8_strict(std::u16string_view text);

// UTF-16 as UTF-8, each unpaired surrogate becoming U+FFFD.
std::string utf16_to_utf8_lossy(std::u16string_view text);

}  // namespace quorvane::platform
