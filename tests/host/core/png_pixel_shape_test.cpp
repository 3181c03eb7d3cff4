#include "host/core/png_pixel_shape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace host {
namespace {

TEST(PngPixelShapeTest, TheMonitorsShapeForBothPictures) {
  struct Case {
    int width, height;
    PixelDensity density;
  } cases[] = {
      {320, 200, {6, 5}},     // a pixel 5 wide to 6 tall
      {720, 400, {27, 20}},   // 20 wide to 27 tall
      {640, 480, {1, 1}},     // already 4:3: square
  };
  for (const Case& c : cases) {
    const PixelDensity d = MonitorPixelDensity(c.width, c.height);
    EXPECT_EQ(d.across, c.density.across) << c.width << "x" << c.height;
    EXPECT_EQ(d.down, c.density.down) << c.width << "x" << c.height;
  }
}

TEST(PngPixelShapeTest, TheCrcIsThePngOne) {
  // Every IEND chunk ends in the CRC of its type alone.
  EXPECT_EQ(PngCrc(reinterpret_cast<const uint8_t*>("IEND"), 4), 0xAE426082u);
}

// The chunk goes right after IHDR (before PLTE and IDAT, as the format
// requires), whole, and nothing else moves.
TEST(PngPixelShapeTest, InsertedAfterTheHeaderAndNowhereElse) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  png.resize(33, 0x11);  // the header's data and CRC
  const std::vector<uint8_t> rest = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  png.insert(png.end(), rest.begin(), rest.end());
  const std::vector<uint8_t> before = png;
  ASSERT_TRUE(AddMonitorPixelShape(png, 320, 200));
  ASSERT_EQ(png.size(), before.size() + 21);
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 33, png.begin()));
  const std::vector<uint8_t> chunk(png.begin() + 33, png.begin() + 54);
  const std::vector<uint8_t> expected = {0, 0, 0, 9, 'p', 'H', 'Y', 's', 0, 0, 0, 6, 0, 0, 0, 5, 0};
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), chunk.begin()));
  const uint32_t crc = PngCrc(chunk.data() + 4, 13);
  EXPECT_EQ(chunk[17], crc >> 24);
  EXPECT_EQ(chunk[20], crc & 0xFF);
  EXPECT_TRUE(std::equal(rest.begin(), rest.end(), png.end() - 12));

  std::vector<uint8_t> notPng(40, 0);
  EXPECT_FALSE(AddMonitorPixelShape(notPng, 320, 200));
  EXPECT_EQ(notPng.size(), 40u);
}

}  // namespace
}  // namespace host
