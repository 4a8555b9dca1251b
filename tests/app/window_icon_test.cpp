/*
 * Builds small icon groups byte by byte and checks that icon_image returns the bytes of a PNG
 * entry of the asked size, and nothing for other entries or damaged input. The images are just a
 * PNG signature and a tag letter, so a wrong pick shows up as a wrong letter. The last test asks
 * the program's real icon resource for six sizes.
 */
#include "app/window_icon.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low width bytes of value, least significant first: put(out, 32, 2) adds 0x20, 0x00.
void put(Bytes& out, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

Bytes png_named(char tag) {
  Bytes image{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  image.push_back(static_cast<std::uint8_t>(tag));
  return image;
}

// An icon group of square images: a size byte (0 stands for 256) and its data.
Bytes icon_group(const std::vector<std::pair<std::uint8_t, Bytes>>& images) {
  Bytes out;
  put(out, 0, 2);
  put(out, 1, 2);
  put(out, static_cast<std::uint32_t>(images.size()), 2);
  // Image data starts after the 6-byte header and one 16-byte entry per image: at 70 for four
  // images.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (const auto& [size, data] : images) {
    out.push_back(size);
    out.push_back(size);
    put(out, 0, 2);   // colours, reserved
    put(out, 1, 2);   // planes
    put(out, 32, 2);  // bits per pixel
    put(out, static_cast<std::uint32_t>(data.size()), 4);
    put(out, offset, 4);
    offset += static_cast<std::uint32_t>(data.size());
  }
  for (const auto& image : images) out.insert(out.end(), image.second.begin(), image.second.end());
  return out;
}

TEST(IconImage, TakesThePngOfTheSizeAndNothingElse) {
  const Bytes bitmap{40, 0, 0, 0, 24, 0, 0, 0, 48};  // a DIB header: not PNG
  const Bytes group = icon_group({{16, png_named('a')}, {24, bitmap}, {32, png_named('b')}, {0, png_named('c')}});
  struct Case {
    std::uint32_t size;
    std::optional<Bytes> image;
  };
  const Case cases[] = {
      {32, png_named('b')}, {256, png_named('c')}, {16, png_named('a')}, {24, std::nullopt}, {48, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(icon_image(group, c.size), c.image) << c.size;

  Bytes not_an_icon = group;
  not_an_icon[2] = 2;  // a cursor group
  // 30 bytes hold the header and the whole first entry, but the header announces four; the group
  // is refused even for size 16.
  Bytes short_directory(group.begin(), group.begin() + 30);
  Bytes cut_image(group.begin(), group.end() - 1);  // the 256 image runs past the end
  EXPECT_EQ(icon_image(not_an_icon, 32), std::nullopt);
  EXPECT_EQ(icon_image(short_directory, 16), std::nullopt);
  EXPECT_EQ(icon_image(cut_image, 256), std::nullopt);
  EXPECT_EQ(icon_image({}, 32), std::nullopt);
}

TEST(IconImage, TheExecutableCarriesTheSixImages) {
  for (std::uint32_t size : {16u, 24u, 32u, 48u, 64u, 256u})
    EXPECT_TRUE(icon_image(application_icon_resource(), size)) << size;
}

}  // namespace
}  // namespace quorvane
