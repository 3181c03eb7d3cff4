#include "assets/embedded_assets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "assets/asset_build_paths.h"
#include "assets/sprite_layout.h"

namespace {

std::vector<uint8_t> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class EmbeddedPicturesTest : public testing::Test {
 protected:
  void SetUp() override { RestoreEmbeddedAssets(); }
  void TearDown() override { RestoreEmbeddedAssets(); }

  static const uint8_t* Picture(SourcePicture which) {
    return which == SourcePicture::kFirst ? firstPicture : secondPicture;
  }
  static uint8_t PixelAt(SourcePicture which, int x, int y) {
    return Picture(which)[kRixPixelOffset + static_cast<size_t>(y * 320 + x)];
  }
};

TEST_F(EmbeddedPicturesTest, BothAreRix3PicturesWithOneSharedPalette) {
  for (const uint8_t* picture : {firstPicture, secondPicture}) {
    const uint8_t kHeader[10] = {'R', 'I', 'X', '3', 0x40, 0x01, 0xC8, 0x00, 0xAF, 0x00};
    EXPECT_EQ(std::memcmp(picture, kHeader, sizeof kHeader), 0);
    for (uint32_t i = kRixPaletteOffset; i < kRixPixelOffset; ++i) {
      EXPECT_LE(picture[i], 63) << "palette byte " << i - kRixPaletteOffset;
    }
  }
  EXPECT_EQ(std::memcmp(firstPicture + kRixPaletteOffset, secondPicture + kRixPaletteOffset, 768), 0);
  EXPECT_EQ(sizeof firstPicture, 64778u);
  EXPECT_EQ(sizeof secondPicture, 64778u);
}

TEST_F(EmbeddedPicturesTest, EntryZeroIsADarkRed) {
  uint8_t red = firstPicture[kRixPaletteOffset];
  uint8_t green = firstPicture[kRixPaletteOffset + 1];
  uint8_t blue = firstPicture[kRixPaletteOffset + 2];
  EXPECT_GT(red, 0) << "not black";
  EXPECT_LE(red, 32) << "dark";
  EXPECT_GT(red, 2 * green);
  EXPECT_GT(red, blue);
}

TEST_F(EmbeddedPicturesTest, TheBlocksAreTheFilesTheBuildMade) {
  EXPECT_EQ(ReadFile(SAMMALKUU_EMBEDDED_FIRST_PICTURE),
            std::vector<uint8_t>(firstPicture, firstPicture + kRixPictureBytes));
  EXPECT_EQ(ReadFile(SAMMALKUU_EMBEDDED_SECOND_PICTURE),
            std::vector<uint8_t>(secondPicture, secondPicture + kRixPictureBytes));
}

TEST_F(EmbeddedPicturesTest, RestorePutsBackWhatMainRewrites) {
  std::vector<uint8_t> pristine(firstPicture, firstPicture + kRixPictureBytes);
  std::memmove(firstPicture, firstPicture + kRixPixelOffset, 64000);
  std::memset(secondPicture, 0x55, kRixPictureBytes);
  RestoreEmbeddedAssets();
  EXPECT_EQ(std::vector<uint8_t>(firstPicture, firstPicture + kRixPictureBytes), pristine);
  EXPECT_EQ(secondPicture[0], 'R');
}

TEST_F(EmbeddedPicturesTest, EachSpriteIsCutOutCleanlyInsideItsPicture) {
  for (int n = 0; n < kSpriteRectCount; ++n) {
    SCOPED_TRACE(testing::Message() << "rectangle " << n);
    const SpriteRect& rect = spriteRects[n];
    EXPECT_EQ(std::memcmp(&rect, &kSpriteLayout[n].rect, sizeof rect), 0);
    ASSERT_TRUE(rect.x1 >= 0 && rect.y1 >= 0 && rect.x1 < rect.x2 && rect.y1 < rect.y2);
    ASSERT_TRUE(rect.x2 <= 320 && rect.y2 <= 200);
    SourcePicture picture = kSpriteLayout[n].picture;
    // Nothing of the figure touches the rectangle's border.
    for (int y = rect.y1; y < rect.y2; ++y) {
      EXPECT_EQ(PixelAt(picture, rect.x1, y), 0) << "left column, row " << y;
      EXPECT_EQ(PixelAt(picture, rect.x2 - 1, y), 0) << "right column, row " << y;
    }
    for (int x = rect.x1; x < rect.x2; ++x) {
      EXPECT_EQ(PixelAt(picture, x, rect.y1), 0) << "top row, column " << x;
      EXPECT_EQ(PixelAt(picture, x, rect.y2 - 1), 0) << "bottom row, column " << x;
    }
    // A figure fills a good part of its rectangle and wears the sprites' own colours.
    int drawn = 0;
    for (int y = rect.y1; y < rect.y2; ++y) {
      for (int x = rect.x1; x < rect.x2; ++x) {
        uint8_t c = PixelAt(picture, x, y);
        drawn += c != 0;
        if (c != 0) {
          EXPECT_TRUE(c > 100 || c < 32) << "colour " << int(c) << " at " << x << "," << y;
        }
      }
    }
    EXPECT_GT(drawn, (rect.x2 - rect.x1) * (rect.y2 - rect.y1) / 5);
  }
}

TEST_F(EmbeddedPicturesTest, TheBackgroundFadesInWholeAndHasOpeningsToSeeThrough) {
  int openings = 0;
  for (int y = kBackgroundRect.y1; y < kBackgroundRect.y2; ++y) {
    for (int x = kBackgroundRect.x1; x < kBackgroundRect.x2; ++x) {
      uint8_t c = PixelAt(SourcePicture::kSecond, x, y);
      EXPECT_LE(c, 100) << "at " << x << "," << y;
      openings += c == 0;
    }
  }
  int area = (kBackgroundRect.x2 - kBackgroundRect.x1) * (kBackgroundRect.y2 - kBackgroundRect.y1);
  EXPECT_GT(openings, area / 8);
  EXPECT_LT(openings, area * 3 / 4);
  // The background and the leaping dancer do not overlap in the second picture.
  EXPECT_GE(kSpriteLayout[3].rect.x1, kBackgroundRect.x2);
}

}  // namespace
