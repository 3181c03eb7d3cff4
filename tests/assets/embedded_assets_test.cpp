#include "assets/embedded_assets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "assets/asset_build_paths.h"
#include "assets/sprite_layout.h"
#include "tests/assets/scene_art.h"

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

TEST(EmbeddedSprites, RectanglesAreThePresentationsTable) {
  // x1, y1, x2, y2 as the artwork was cut, written out here rather than
  // taken from the generator's layout, so a changed number in either shows.
  const SpriteRect expected[] = {
      {0, 0, 84, 110}, {90, 0, 202, 145}, {205, 0, 310, 150}, {221, 16, 310, 120}, {17, 122, 76, 186},
  };
  ASSERT_EQ(std::size(expected), size_t{kSpriteRectCount});
  for (int n = 0; n < kSpriteRectCount; ++n) {
    const SpriteRect& r = spriteRects[n];
    EXPECT_EQ((std::array<int16_t, 4>{r.x1, r.y1, r.x2, r.y2}),
              (std::array<int16_t, 4>{expected[n].x1, expected[n].y1, expected[n].x2, expected[n].y2}))
        << "rectangle " << n;
  }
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

// On the 4:3 monitor a pixel is 1.2 times as tall as it is wide: the moon is
// round there, not in the picture's pixels.
TEST_F(EmbeddedPicturesTest, TheMoonIsRoundOnTheScreen) {
  const test::RampEntries moon = test::SceneRamp("moon");
  ASSERT_GT(moon.count, 0) << "the script names no moon ramp";
  auto isMoon = [&](int x, int y) {
    return x >= kBackgroundRect.x1 && x < kBackgroundRect.x2 && y >= kBackgroundRect.y1 &&
           y < kBackgroundRect.y2 && moon.Holds(PixelAt(SourcePicture::kSecond, x, y));
  };
  // The disc is the moon's pixels joined to its topmost one; the moon's path
  // on the lake wears the same colours but lies apart.
  std::vector<std::pair<int, int>> todo;
  for (int y = kBackgroundRect.y1; y < kBackgroundRect.y2 && todo.empty(); ++y) {
    for (int x = kBackgroundRect.x1; x < kBackgroundRect.x2 && todo.empty(); ++x) {
      if (isMoon(x, y)) todo.emplace_back(x, y);
    }
  }
  ASSERT_FALSE(todo.empty());
  std::vector<bool> seen(64000, false);
  int left = 320, right = -1, top = 200, bottom = -1, pixels = 0;
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    if (!isMoon(x, y) || seen[static_cast<size_t>(y * 320 + x)]) continue;
    seen[static_cast<size_t>(y * 320 + x)] = true;
    ++pixels;
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
    todo.insert(todo.end(), {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}});
  }
  const double width = right - left + 1;
  const double shownHeight = (bottom - top + 1) * 1.2;
  EXPECT_NEAR(shownHeight / width, 1.0, 0.03) << width << " wide, " << bottom - top + 1 << " rows";
  EXPECT_GT(width, 24) << "a moon, not a star";
  // A disc fills pi/4 of its box; a ring or a sliver would not.
  EXPECT_GT(pixels, width * (bottom - top + 1) * 0.7);
}

// Pictures and stage positions meet: the dancers who stand in front of the
// picture stand on its meadow, all on one line, whichever form the row shows.
TEST_F(EmbeddedPicturesTest, TheStandingDancersFeetMeetTheMeadow) {
  struct Stand {
    int rect;
    int x, y;  // where the scene draws it
  };
  // Stage 1's small dancer at 110 and the pair of the last stage, 60 and 170.
  const Stand kStands[] = {{0, 110, 50}, {0, 60, 50}, {1, 170, 20}, {2, 170, 17}};
  constexpr int kPictureX = 50, kPictureY = 10;  // where the scene puts the background
  std::vector<int> feet;
  for (const Stand& s : kStands) {
    SCOPED_TRACE(testing::Message() << "rectangle " << s.rect << " at " << s.x);
    const SpriteRect& r = kSpriteLayout[s.rect].rect;
    int lowest = -1;
    for (int y = r.y1; y < r.y2; ++y) {
      for (int x = r.x1; x < r.x2; ++x) {
        if (PixelAt(SourcePicture::kFirst, x, y) != 0) lowest = y;
      }
    }
    ASSERT_GE(lowest, 0);
    const int screenRow = s.y + lowest - r.y1;
    feet.push_back(screenRow);
    // Under every pixel of the lowest row, and a few rows below, lies ground
    // of the picture: not the sky, not the frame's edge, not the empty screen.
    for (int x = r.x1; x < r.x2; ++x) {
      if (PixelAt(SourcePicture::kFirst, x, lowest) == 0) continue;
      for (int below = 1; below <= 3; ++below) {
        const int px = s.x + x - r.x1 - kPictureX, py = screenRow + below - kPictureY;
        ASSERT_TRUE(px >= 8 && px < kBackgroundRect.x2 - 8 && py < kBackgroundRect.y2 - 6)
            << "a foot hangs off the meadow at screen " << px + kPictureX << "," << screenRow;
        EXPECT_NE(PixelAt(SourcePicture::kSecond, px, py), 0);
      }
    }
  }
  EXPECT_EQ(*std::min_element(feet.begin(), feet.end()), *std::max_element(feet.begin(), feet.end()));
}

// Only the sky lets a dancer who passes behind the picture show through: no
// colour 0 below the hills' crest, in the lake or the windows.
TEST_F(EmbeddedPicturesTest, OnlyTheSkyIsOpenToTheDancersBehind) {
  // The land begins, column by column, at the crest of the farthest hills.
  const test::RampEntries farHills = test::SceneRamp("far");
  ASSERT_GT(farHills.count, 0);
  int columnsWithLand = 0;
  for (int x = kBackgroundRect.x1; x < kBackgroundRect.x2; ++x) {
    bool land = false;
    for (int y = kBackgroundRect.y1; y < kBackgroundRect.y2; ++y) {
      const uint8_t c = PixelAt(SourcePicture::kSecond, x, y);
      if (farHills.Holds(c) && !land) {
        land = true;
        ++columnsWithLand;
      }
      if (land) {
        ASSERT_NE(c, 0) << "an opening below the horizon at " << x << "," << y;
      }
    }
  }
  EXPECT_GT(columnsWithLand, (kBackgroundRect.x2 - kBackgroundRect.x1) / 2);
  // The frame closes the picture on every side.
  for (int x = kBackgroundRect.x1; x < kBackgroundRect.x2; ++x) {
    EXPECT_NE(PixelAt(SourcePicture::kSecond, x, kBackgroundRect.y1), 0);
    EXPECT_NE(PixelAt(SourcePicture::kSecond, x, kBackgroundRect.y2 - 1), 0);
  }
  for (int y = kBackgroundRect.y1; y < kBackgroundRect.y2; ++y) {
    EXPECT_NE(PixelAt(SourcePicture::kSecond, kBackgroundRect.x1, y), 0);
    EXPECT_NE(PixelAt(SourcePicture::kSecond, kBackgroundRect.x2 - 1, y), 0);
  }
}

}  // namespace
