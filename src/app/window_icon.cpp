/*
 * Finds one square PNG image in an icon group by walking the directory of fixed-size entries
 * behind the header. Counts, offsets and lengths come from the bytes themselves, so each is
 * checked against the group's size before it is used to read. The result is a copy, independent of
 * the group.
 */
#include "app/window_icon.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace quorvane {

extern const unsigned char kApplicationIconResource[];
extern const std::size_t kApplicationIconResourceSize;

namespace {

constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Does no bounds check: the caller ensures that at + width lies inside the bytes, and width is at
// most 4. The bytes 10 01 give 0x0110, which is 272.
std::uint32_t little_endian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
  return value;
}

}  // namespace

std::span<const std::uint8_t> application_icon_resource() {
  return {kApplicationIconResource, kApplicationIconResourceSize};
}

std::optional<std::vector<std::uint8_t>> icon_image(std::span<const std::uint8_t> group, std::uint32_t size) {
  if (group.size() < kHeaderSize || little_endian(group, 0, 2) != 0 || little_endian(group, 2, 2) != 1)
    return std::nullopt;
  const std::size_t count = little_endian(group, 4, 2);
  // Covers the whole directory at once, so the loop can read any entry's fields; two entries need
  // 6 + 2 * 16 = 38 bytes.
  if (group.size() < kHeaderSize + count * kEntrySize) return std::nullopt;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = kHeaderSize + i * kEntrySize;
    // A width or height byte of 0 stands for 256.
    const std::uint32_t width = group[entry] == 0 ? 256 : group[entry];
    const std::uint32_t height = group[entry + 1] == 0 ? 256 : group[entry + 1];
    if (width != size || height != size) continue;
    const std::size_t length = little_endian(group, entry + 8, 4);
    const std::size_t offset = little_endian(group, entry + 12, 4);
    // The offset is tested first so that the subtraction cannot wrap: in 100 bytes, offset 90
    // leaves 10, and a length of 20 is refused. The minimum length keeps the signature comparison
    // in range. The first entry of the right size decides; later ones are not tried.
    if (offset > group.size() || length > group.size() - offset || length < kPngSignature.size()) return std::nullopt;
    auto image = group.subspan(offset, length);
    // The shell reads PNG; a bitmap-stored image is not one the resource holds.
    if (!std::ranges::equal(image.first(kPngSignature.size()), kPngSignature)) return std::nullopt;
    return std::vector<std::uint8_t>(image.begin(), image.end());
  }
  return std::nullopt;
}

}  // namespace quorvane
