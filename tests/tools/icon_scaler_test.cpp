#include "tools/icon_scaler.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace tools {
namespace {

// Index 0 is transparent; 1 red, 2 green, 3 blue.
std::vector<uint8_t> Palette() {
  std::vector<uint8_t> rgb(256 * 3, 0);
  rgb[3] = 255;
  rgb[7] = 255;
  rgb[11] = 255;
  return rgb;
}

using Rgba = std::array<int, 4>;

Rgba At(const std::vector<uint8_t>& image, int width, int x, int y) {
  const size_t at = static_cast<size_t>(y * width + x) * 4;
  return {image[at], image[at + 1], image[at + 2], image[at + 3]};
}

// A 2 x 2 block: red | transparent over green | blue.
constexpr uint8_t kBlock[] = {1, 0, 2, 3};

TEST(IconScalerTest, WholeMultiplesRepeatEachPixelExactly) {
  const std::vector<uint8_t> rgb = Palette();
  const std::vector<uint8_t> image = SharpScaleRgba(kBlock, 2, 2, 2, rgb.data(), 4, 6);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 4; ++x) {
      const Rgba expected = y < 3 ? (x < 2 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 0, 0})
                                  : (x < 2 ? Rgba{0, 255, 0, 255} : Rgba{0, 0, 255, 255});
      EXPECT_EQ(At(image, 4, x, y), expected) << x << "," << y;
    }
  }
}

// Between whole multiples only the pixels where an edge falls are blended,
// their colour from the covered part alone and their cover in alpha.
TEST(IconScalerTest, BlendsOnlyWhereAnEdgeFalls) {
  const std::vector<uint8_t> rgb = Palette();
  const std::vector<uint8_t> image = SharpScaleRgba(kBlock, 2, 2, 2, rgb.data(), 3, 3);
  EXPECT_EQ(At(image, 3, 0, 0), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(At(image, 3, 2, 0), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(At(image, 3, 0, 2), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(At(image, 3, 2, 2), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(At(image, 3, 1, 0), (Rgba{255, 0, 0, 128}));  // half red, half clear
  EXPECT_EQ(At(image, 3, 1, 2), (Rgba{0, 128, 128, 255}));
  EXPECT_EQ(At(image, 3, 1, 1), (Rgba{85, 85, 85, 191}));  // three colours, a quarter clear
}

// The sprite keeps the shape the monitor gave it (rows 1.2 times as tall),
// centred on the square with a margin, and nothing outside its rectangle.
TEST(IconScalerTest, TheSpriteStandsCentredInItsShownShape) {
  std::vector<uint8_t> picture(320 * 200, 9);  // opaque all round the sprite
  const SpriteRect rect{100, 50, 110, 62};     // 10 x 12 pixels: 50 x 72 on the monitor
  for (int y = rect.y1; y < rect.y2; ++y) {
    for (int x = rect.x1; x < rect.x2; ++x) picture[y * 320 + x] = 1;
  }
  const std::vector<uint8_t> rgb = Palette();
  const int size = 48;
  const std::vector<uint8_t> icon = SpriteIcon(picture.data(), rgb.data(), rect, size);
  ASSERT_EQ(icon.size(), size_t{size * size * 4});
  int left = size, right = -1, top = size, bottom = -1;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      if (At(icon, size, x, y)[3] == 0) continue;
      EXPECT_EQ(At(icon, size, x, y), (Rgba{255, 0, 0, 255})) << x << "," << y;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  EXPECT_EQ(bottom - top + 1, 42);  // 48 less a 3-pixel margin each side
  EXPECT_EQ(right - left + 1, 29);  // 42 x 50 / 72
  EXPECT_EQ(top, 3);
  EXPECT_EQ(left, (size - 29) / 2);
}

}  // namespace
}  // namespace tools
