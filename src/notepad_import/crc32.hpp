#pragma once

#include <cstdint>
#include <string_view>

namespace quorvane {

// CRC-32 of IEEE 802.3 (zlib, PNG), as Notepad's state files carry it.
std::uint32_t crc32(std::string_view bytes);

}  // namespace quorvane
