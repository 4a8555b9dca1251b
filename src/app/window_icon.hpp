#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorvane {

// The application's icon group as the executable carries it: the bytes of an
// .ico file holding the six PNG images of 16 to 256 pixels.
std::span<const std::uint8_t> application_icon_resource();

// The PNG bytes of the `size` x `size` image of an icon group, or nothing when
// the group is unreadable or holds no such image stored as PNG.
std::optional<std::vector<std::uint8_t>> icon_image(std::span<const std::uint8_t> group, std::uint32_t size);

}  // namespace quorvane
