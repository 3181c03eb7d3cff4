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

// Calls visit for every pixel that joins (x, y) through pixels that belong,
// each once; four neighbours join.
template <typename Belongs, typename Visit>
void VisitJoined(int x, int y, Belongs belongs, Visit visit) {
  std::vector<bool> seen(64000, false);
  std::vector<std::pair<int, int>> todo = {{x, y}};
  while (!todo.empty()) {
    auto [px, py] = todo.back();
    todo.pop_back();
    if (!belongs(px, py) || seen[static_cast<size_t>(py * 320 + px)]) continue;
    seen[static_cast<size_t>(py * 320 + px)] = true;
    visit(px, py);
    todo.insert(todo.end(), {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}});
  }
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
  int startX = -1, startY = -1;
  for (int y = kBackgroundRect.y1; y < kBackgroundRect.y2 && startX < 0; ++y) {
    for (int x = kBackgroundRect.x1; x < kBackgroundRect.x2 && startX < 0; ++x) {
      if (isMoon(x, y)) {
        startX = x;
        startY = y;
      }
    }
  }
  ASSERT_GE(startX, 0);
  int left = 320, right = -1, top = 200, bottom = -1, pixels = 0;
  VisitJoined(startX, startY, isMoon, [&](int x, int y) {
    ++pixels;
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  });
  const double width = right - left + 1;
  const double shownHeight = (bottom - top + 1) * 1.2;
  EXPECT_NEAR(shownHeight / width, 1.0, 0.03) << width << " wide, " << bottom - top + 1 << " rows";
  EXPECT_GT(width, 24) << "a moon, not a star";
  // A disc fills pi/4 of its box; a ring or a sliver would not.
  EXPECT_GT(pixels, width * (bottom - top + 1) * 0.7);
}

// Where the scene puts the background, and where it holds the figures still
// in front of it: stage 1's small dancer at 110 (bobbing up by 4), the pair
// of the last stage at 60 and 170 in either form, and the heart over them.
constexpr int kPictureX = 50, kPictureY = 10;
struct Stand {
  int rect;
  int x, y;
  bool onItsFeet;  // a standing form, not the leap or the heart
};
constexpr Stand kStands[] = {{0, 110, 50, true}, {0, 110, 46, false}, {0, 60, 50, true},
                             {3, 60, 40, false}, {1, 170, 20, true},  {2, 170, 17, true},
                             {4, 125, 60, false}};

// The frame is part of the stage: its lower rail is a deep sill on which the
// dancers stand before the picture, all on one line, whichever form the row
// shows.
TEST_F(EmbeddedPicturesTest, TheStandingDancersStandOnTheFramesSill) {
  const test::RampEntries frame = test::SceneRamp("frame");
  ASSERT_GT(frame.count, 0);
  std::vector<int> feet;
  for (const Stand& s : kStands) {
    if (!s.onItsFeet) continue;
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
    // Under every pixel of the lowest row, and a row below, lies the sill.
    for (int x = r.x1; x < r.x2; ++x) {
      if (PixelAt(SourcePicture::kFirst, x, lowest) == 0) continue;
      for (int below = 0; below <= 1; ++below) {
        const int px = s.x + x - r.x1 - kPictureX, py = screenRow + below - kPictureY;
        ASSERT_TRUE(px >= 0 && px < kBackgroundRect.x2 && py < kBackgroundRect.y2)
            << "a foot off the picture at screen " << px + kPictureX << "," << screenRow;
        EXPECT_TRUE(frame.Holds(PixelAt(SourcePicture::kSecond, px, py)))
            << "no sill under the foot at screen " << px + kPictureX << "," << screenRow + below;
      }
    }
  }
  EXPECT_EQ(*std::min_element(feet.begin(), feet.end()), *std::max_element(feet.begin(), feet.end()));
}

// Where the scene holds the figures still they stand within the frame's
// opening: nothing of them reaches over the posts or the empty screen.
TEST_F(EmbeddedPicturesTest, TheFiguresThatStandStillStayInsideTheFrame) {
  // The opening: the first and last columns of the middle row that are not
  // the frame's wood.
  const test::RampEntries frame = test::SceneRamp("frame");
  ASSERT_GT(frame.count, 0);
  const int middle = (kBackgroundRect.y1 + kBackgroundRect.y2) / 2;
  int left = kBackgroundRect.x1, right = kBackgroundRect.x2 - 1;
  while (left < right && frame.Holds(PixelAt(SourcePicture::kSecond, left, middle))) ++left;
  while (right > left && frame.Holds(PixelAt(SourcePicture::kSecond, right, middle))) --right;
  ASSERT_GT(left, kBackgroundRect.x1) << "a post on the left";
  ASSERT_LT(right, kBackgroundRect.x2 - 1) << "a post on the right";
  int top = kBackgroundRect.y1;
  while (frame.Holds(PixelAt(SourcePicture::kSecond, (left + right) / 2, top))) ++top;
  for (const Stand& s : kStands) {
    SCOPED_TRACE(testing::Message() << "rectangle " << s.rect << " at " << s.x << "," << s.y);
    const SpriteRect& r = kSpriteLayout[s.rect].rect;
    for (int y = r.y1; y < r.y2; ++y) {
      for (int x = r.x1; x < r.x2; ++x) {
        if (PixelAt(kSpriteLayout[s.rect].picture, x, y) == 0) continue;
        const int px = s.x + x - r.x1 - kPictureX, py = s.y + y - r.y1 - kPictureY;
        ASSERT_TRUE(px >= left && px <= right && py >= top && py < kBackgroundRect.y2)
            << "over the frame or beyond it at screen " << px + kPictureX << "," << py + kPictureY;
      }
    }
  }
}

// The cottage is drawn whole, with nothing white on it: the monitor shows no
// pixel of 255, 255, 255 anywhere in its columns, and none of its own pixels
// (walls, roof, chimney, windows and trim) comes near white.
TEST_F(EmbeddedPicturesTest, TheCottageHasNoWhiteLine) {
  const std::vector<test::RampEntries> parts = {test::SceneRamp("cottage"), test::SceneRamp("trim"),
                                                test::SceneRamp("stone"), test::SceneRamp("candle")};
  for (const test::RampEntries& part : parts) ASSERT_GT(part.count, 0);
  auto isCottage = [&](int x, int y) {
    if (x < kBackgroundRect.x1 || x >= kBackgroundRect.x2 || y < kBackgroundRect.y1 || y >= kBackgroundRect.y2) {
      return false;
    }
    const uint8_t c = PixelAt(SourcePicture::kSecond, x, y);
    return std::any_of(parts.begin(), parts.end(), [c](const test::RampEntries& r) { return r.Holds(c); });
  };
  // The walls are the column with the most cottage red, from its top; the
  // cottage is what joins them. The lingonberries lie apart, below.
  const test::RampEntries walls = parts[0];
  int wallColumn = -1, wallRows = 0, wallRow = -1;
  for (int x = kBackgroundRect.x1; x < kBackgroundRect.x2; ++x) {
    int rows = 0, first = -1;
    for (int y = kBackgroundRect.y1; y < kBackgroundRect.y2; ++y) {
      if (walls.Holds(PixelAt(SourcePicture::kSecond, x, y))) {
        ++rows;
        if (first < 0) first = y;
      }
    }
    if (rows > wallRows) {
      wallRows = rows;
      wallColumn = x;
      wallRow = first;
    }
  }
  ASSERT_GT(wallRows, 10) << "a cottage with walls";
  int left = 320, right = -1, pixels = 0;
  VisitJoined(wallColumn, wallRow, isCottage, [&](int x, int y) {
    ++pixels;
    left = std::min(left, x);
    right = std::max(right, x);
    const uint8_t* rgb = secondPicture + kRixPaletteOffset + 3 * PixelAt(SourcePicture::kSecond, x, y);
    EXPECT_FALSE(rgb[0] >= 56 && rgb[1] >= 56 && rgb[2] >= 56) << "near white at " << x << "," << y;
  });
  EXPECT_GT(pixels, 300);
  EXPECT_LT(right - left, 60) << "the cottage, not the whole hill";
  for (int x = left; x <= right; ++x) {
    for (int y = kBackgroundRect.y1; y < kBackgroundRect.y2; ++y) {
      const uint8_t* rgb = secondPicture + kRixPaletteOffset + 3 * PixelAt(SourcePicture::kSecond, x, y);
      EXPECT_FALSE(rgb[0] == 63 && rgb[1] == 63 && rgb[2] == 63) << "white at " << x << "," << y;
    }
  }
}

// Gradients are shown in bands of their own colours, not in a screen
// pattern: a pixel that differs from both neighbours in both directions,
// while each pair agrees, is what ordered dithering leaves everywhere
// (about one painted pixel in ten where hills and lake were dithered).
TEST_F(EmbeddedPicturesTest, TheArtBandsItsGradientsInsteadOfDitheringThem) {
  for (SourcePicture picture : {SourcePicture::kFirst, SourcePicture::kSecond}) {
    SCOPED_TRACE(picture == SourcePicture::kFirst ? "first picture" : "second picture");
    int lone = 0, painted = 0;
    for (int y = 1; y < 199; ++y) {
      for (int x = 1; x < 319; ++x) {
        const uint8_t c = PixelAt(picture, x, y);
        const uint8_t l = PixelAt(picture, x - 1, y), r = PixelAt(picture, x + 1, y);
        const uint8_t u = PixelAt(picture, x, y - 1), d = PixelAt(picture, x, y + 1);
        if (c == 0 || l == 0 || r == 0 || u == 0 || d == 0) continue;  // stars and edges
        ++painted;
        lone += l == r && l != c && u == d && u != c;
      }
    }
    ASSERT_GT(painted, 10000);
    EXPECT_LT(lone * 50, painted) << lone << " lone pixels of " << painted;
  }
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
