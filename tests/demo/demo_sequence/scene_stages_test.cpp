// The scene's stages: where each one moves and draws its sprites.
#include "demo/demo_sequence.h"

#include <gtest/gtest.h>

#include "demo/demo_sequence/demo_run.h"

namespace {

using namespace test;  // the shared host and readers of these tests

// A scene frame composed from pictures in which each sprite rectangle has its
// own colour, so that a frame tells which sprite went where.
constexpr uint8_t kRectColour[kSpriteRectCount] = {10, 11, 12, 13, 14};

// x2 and y2 lie one past the rectangle, as in the fill loops of SetUp, so the plain difference is
// the size.
int Width(int r) { return spriteRects[r].x2 - spriteRects[r].x1; }
int Height(int r) { return spriteRects[r].y2 - spriteRects[r].y1; }

// Composes into two vectors with the clock set by hand, so a test can jump to any tick without
// playing the scene up to it. The pictures are replaced by flat rectangles on 0, which lets pixel
// counts and single pixels identify a sprite.
class SceneStages : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDemoSequenceData();
    ResetTickHookData();
    ResetPlayerStateData();
    std::memset(firstPicture, 0, sizeof firstPicture);
    std::memset(secondPicture, 0, sizeof secondPicture);
    for (int r = 0; r < kSpriteRectCount; ++r) {
      // Rectangle 3 is cut from the second picture, the other four from the first.
      uint8_t* picture = r == 3 ? secondPicture : firstPicture;
      const SpriteRect& s = spriteRects[r];
      for (int y = s.y1; y < s.y2; ++y) {
        for (int x = s.x1; x < s.x2; ++x) picture[320 * y + x] = kRectColour[r];
      }
    }
    work.assign(kFrameBufferBytes, 0);
    background.assign(kFrameBufferBytes, 0);
    // The globals point into the vectors, so these must keep their size from here on; Compose only
    // refills them.
    workBuffer = work.data();
    backgroundBuffer = background.data();
  }
  // SetUp painted over the shared embedded pictures, and later tests need the real ones.
  void TearDown() override { RestoreEmbeddedAssets(); }

  // Sprite positions are left alone here: they carry over from one call to the next, so a test
  // sets them first or lets them run on.
  void Compose(uint16_t t, uint16_t elapsed, uint8_t row, uint8_t fill = 0) {
    std::fill(work.begin(), work.end(), fill);
    totalTicks = t;
    lastFrameTicks = elapsed;
    currentRow = row;
    ComposeSceneStages();
  }
  // Counts over the whole buffer, so a sprite that is cut, covered or wrapped into another row
  // shows up as a wrong number.
  int Count(int r) const {
    return static_cast<int>(std::count(work.begin(), work.end(), kRectColour[r]));
  }
  uint8_t At(int x, int y) const { return work[static_cast<size_t>(320 * y + x)]; }

  test::TestMachine m;
  std::vector<uint8_t> work;
  std::vector<uint8_t> background;
};

struct Placed {
  int rect;  // -1: none
  int x;
  int y;
};

struct StageCase {
  uint16_t t;
  uint16_t elapsed;
  uint8_t row;
  // Positions before and after one call. At t 200 with 3 ticks elapsed, A goes from 110 to 107 and
  // B from 380 to 374, one and two pixels a tick. At t 900 the 9 ticks do not matter: 0 and 0
  // become the fixed 60 and 170.
  int16_t firstBefore, secondBefore;
  int16_t firstAfter, secondAfter;
  bool behind;         // drawn with BlitBehind
  Placed sprites[2];   // wholly visible ones
};

// Positions are chosen so that no two sprites overlap and each drawn one lies
// wholly on the screen; a sprite B at x 318 or more is not drawn at all.
const StageCase kStageCases[] = {
    {0, 0, 0, 110, 0, 110, 380, false, {{0, 110, 50}, {-1, 0, 0}}},
    {199, 5, 4, 110, 0, 110, 380, false, {{0, 110, 46}, {-1, 0, 0}}},
    {200, 3, 0, 110, 380, 107, 374, false, {{0, 107, 50}, {-1, 0, 0}}},
    {300, 1, 4, 50, 200, 49, 198, false, {{3, 49, 40}, {1, 198, 20}}},
    {449, 2, 6, 50, 200, 48, 196, false, {{3, 48, 40}, {2, 196, 17}}},
    {450, 2, 2, 20, 0, 24, 400, true, {{3, 24, 35}, {-1, 0, 0}}},
    {699, 1, 4, 24, 0, 26, 400, true, {{0, 26, 40}, {-1, 0, 0}}},
    {700, 2, 1, 200, 400, 194, 394, true, {{3, 194, 40}, {-1, 0, 0}}},
    {899, 1, 2, 100, 200, 97, 197, true, {{0, 97, 50}, {2, 197, 17}}},
    {900, 9, 4, 0, 0, 60, 170, false, {{3, 60, 40}, {1, 170, 20}}},
    {1250, 0, 2, 60, 170, 60, 170, false, {{0, 60, 50}, {2, 170, 17}}},
};

TEST_F(SceneStages, EachStageMovesAndDrawsItsSpritesInItsForms) {
  for (const StageCase& c : kStageCases) {
    for (const uint8_t fill : {uint8_t{0}, uint8_t{99}}) {
      SCOPED_TRACE("t " + std::to_string(c.t) + " row " + std::to_string(c.row) + " fill " +
                   std::to_string(fill));
      // Set again for each fill, because Compose moves the sprites and the second pass must start
      // from the same place.
      firstSpriteX = c.firstBefore;
      secondSpriteX = c.secondBefore;
      Compose(c.t, c.elapsed, c.row, fill);
      EXPECT_EQ(firstSpriteX, c.firstAfter);
      EXPECT_EQ(secondSpriteX, c.secondAfter);
      // On a frame of colour 99 a sprite drawn behind finds no 0 to fill.
      const bool visible = fill == 0 || !c.behind;
      // Starts at zero for each rectangle, so one that the case does not list must be absent from
      // the frame.
      int expectedCount[kSpriteRectCount] = {};
      for (const Placed& s : c.sprites) {
        // Tested before rect is used as an index, since -1 marks an empty place.
        if (s.rect < 0 || !visible) continue;
        expectedCount[s.rect] = Width(s.rect) * Height(s.rect);
        const int right = s.x + Width(s.rect) - 1;
        const int bottom = s.y + Height(s.rect) - 1;
        EXPECT_EQ(At(s.x, s.y), kRectColour[s.rect]) << "rect " << s.rect;
        EXPECT_EQ(At(right, bottom), kRectColour[s.rect]) << "rect " << s.rect;
        // The pixels left of and above the corner, together with both corners and the count, pin
        // the rectangle to its exact place. This needs x and y of at least 1, which the cases
        // keep.
        EXPECT_NE(At(s.x - 1, s.y), kRectColour[s.rect]) << "rect " << s.rect;
        EXPECT_NE(At(s.x, s.y - 1), kRectColour[s.rect]) << "rect " << s.rect;
      }
      for (int r = 0; r < kSpriteRectCount; ++r) EXPECT_EQ(Count(r), expectedCount[r]) << r;
    }
  }
}

TEST_F(SceneStages, TheThirdSpriteStandsOverStageFiveFromTick1251AndAloneFrom2000) {
  for (const uint16_t t : {uint16_t{1251}, uint16_t{1999}}) {
    // Both start at 0 to show that stage five places them at 60 and 170 instead of moving them
    // from where they were.
    firstSpriteX = 0;
    secondSpriteX = 0;
    Compose(t, 4, 0);
    EXPECT_EQ(Count(4), Width(4) * Height(4)) << t;
    EXPECT_EQ(At(130, 70), kRectColour[4]) << "over sprite A at " << t;
    EXPECT_EQ(At(175, 70), kRectColour[4]) << "over sprite B at " << t;
    EXPECT_EQ(At(60, 50), kRectColour[0]);
    EXPECT_EQ(At(281, 20), kRectColour[1]);
  }
  // 40000 would be -25536 as a signed 16-bit number, so this also checks that late ticks still
  // count as late.
  for (const uint16_t t : {uint16_t{2000}, uint16_t{40000}}) {
    firstSpriteX = 60;
    secondSpriteX = 170;
    Compose(t, 7, 0);
    EXPECT_EQ(firstSpriteX, 60);
    EXPECT_EQ(secondSpriteX, 170);
    EXPECT_EQ(Count(4), Width(4) * Height(4)) << t;
    EXPECT_EQ(Count(0) + Count(1) + Count(2) + Count(3), 0) << t;
    EXPECT_EQ(At(125, 60), kRectColour[4]);
  }
}

TEST_F(SceneStages, SpriteAIsDrawnBeforeSpriteB) {
  // In front (stage 2) B covers A; behind (stage 4) B stays hidden behind A.
  firstSpriteX = 100;
  secondSpriteX = 100;
  // No ticks elapse, so both sprites stay at 100 and overlap at (110, 50). The later B overwrites
  // A here, while in the call at 800 it fills only pixels still 0, so A stays on top.
  Compose(300, 0, 4);
  EXPECT_EQ(At(110, 50), kRectColour[1]);
  firstSpriteX = 100;
  secondSpriteX = 100;
  Compose(800, 0, 1);
  EXPECT_EQ(At(110, 50), kRectColour[3]);
  EXPECT_EQ(At(105, 25), kRectColour[1]);  // B where A leaves 0
}

TEST_F(SceneStages, SpriteBEntersStagesTwoAndFourFromBeyondTheRightEdge) {
  firstSpriteX = 110;
  Compose(199, 0, 0);
  ASSERT_EQ(secondSpriteX, 380);
  int frames = 0;
  // Two ticks a frame move B by 4: 380 - 16 * 4 = 316, where columns 316 to 319 show, hence the
  // count of 4 * Height(1).
  for (uint16_t t = 200; secondSpriteX > 317; t = static_cast<uint16_t>(t + 2), ++frames) {
    Compose(t, 2, 0);
    if (secondSpriteX > 317) {
      ASSERT_EQ(Count(1), 0) << secondSpriteX;
    }
  }
  EXPECT_EQ(secondSpriteX, 316);  // 380 less 4 a frame
  EXPECT_EQ(frames, 16);
  EXPECT_EQ(Count(1), 4 * Height(1));

  Compose(699, 1, 0);
  ASSERT_EQ(secondSpriteX, 400);
  // Steps of 3 pass through 319, where one column would fit on the screen, yet B must still not be
  // drawn.
  for (uint16_t t = 700; secondSpriteX > 317; ++t) {
    Compose(t, 1, 0);
    if (secondSpriteX > 317) {
      ASSERT_EQ(Count(1), 0) << secondSpriteX;
    }
  }
  EXPECT_EQ(secondSpriteX, 316);  // 400 less 3 a frame
  EXPECT_EQ(Count(1), 4 * Height(1));
}

TEST_F(SceneStages, SpritesLeavingOnTheLeftAreCutAndThenGone) {
  firstSpriteX = -10;
  // Keeps B beyond the right edge, so that it cannot cover part of A and spoil the count.
  secondSpriteX = 380;
  Compose(300, 0, 0);
  EXPECT_EQ(Count(0), (Width(0) - 10) * Height(0));
  EXPECT_EQ(At(0, 50), kRectColour[0]);
  // The sprite is now wholly off the screen. A negative x added to 320 * y would land at the end
  // of the row above, and the count would reveal it.
  firstSpriteX = -84;
  Compose(300, 0, 0);
  EXPECT_EQ(Count(0), 0);
}

}  // namespace
