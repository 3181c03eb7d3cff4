// The stage a 2D canvas takes: each frame pixel repeated to a whole
// multiple in its colour, only the part asked for painted, and nothing
// read or written outside the frame or the stage.
#include "host/web/stage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace host {
namespace {

// Colour number n is R = n, G = 2n, B = 3n, A = 255.
std::array<uint8_t, 1024> Colours() {
  std::array<uint8_t, 1024> colours{};
  for (int n = 0; n < 256; ++n) {
    colours[4 * n] = static_cast<uint8_t>(n);
    colours[4 * n + 1] = static_cast<uint8_t>(2 * n);
    colours[4 * n + 2] = static_cast<uint8_t>(3 * n);
    colours[4 * n + 3] = 255;
  }
  return colours;
}

// The colour number whose colour the stage has at x, y.
int At(const StageView& view, int x, int y) {
  uint8_t rgba[4];
  std::memcpy(rgba, view.pixels + static_cast<size_t>(y) * view.width + x, 4);
  EXPECT_EQ(rgba[3], 255);
  return rgba[0];
}

TEST(StageTest, EachFramePixelBecomesABlockOfTheRepeatInItsColour) {
  const std::array<uint8_t, 1024> colours = Colours();
  const std::vector<uint8_t> frame = {1, 2, 3, 4, 5, 6};  // 3 x 2
  Stage stage;
  const StageView& view = stage.Paint(frame.data(), colours.data(), 3, 2, 3, 2, {0, 0, 3, 2});
  ASSERT_EQ(view.width, 9);
  ASSERT_EQ(view.height, 4);
  EXPECT_EQ((std::array<int, 4>{view.changedX, view.changedY, view.changedWidth, view.changedHeight}),
            (std::array<int, 4>{0, 0, 9, 4}));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 9; ++x) EXPECT_EQ(At(view, x, y), frame[static_cast<size_t>(y / 2) * 3 + x / 3]) << x << "," << y;
  }
  uint8_t rgba[4];
  std::memcpy(rgba, view.pixels + 8, 4);
  EXPECT_EQ((std::array<uint8_t, 4>{rgba[0], rgba[1], rgba[2], rgba[3]}), (std::array<uint8_t, 4>{3, 6, 9, 255}))
      << "the bytes in R, G, B, A order, as ImageData has them";
}

// Painted whole once, then only a part of a changed frame: what lies
// outside the part keeps the old picture, and the view says what was painted.
TEST(StageTest, OnlyThePartAskedForIsPaintedClippedToTheFrame) {
  struct Case {
    const char* what;
    std::array<int, 4> part;     // frame pixels
    std::array<int, 4> changed;  // stage pixels
  };
  const std::vector<Case> cases = {
      {"one pixel", {1, 1, 1, 1}, {2, 2, 2, 2}},
      {"a part reaching past the frame", {2, 0, 10, 10}, {4, 0, 2, 6}},
      {"a part starting before the frame", {-5, -5, 6, 7}, {0, 0, 2, 4}},
      {"nothing", {1, 1, 0, 0}, {0, 0, 0, 0}},
      {"a negative width", {1, 1, -3, 2}, {0, 0, 0, 0}},
  };
  const std::array<uint8_t, 1024> colours = Colours();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> before(9, 1);  // 3 x 3
    const std::vector<uint8_t> after(9, 7);
    Stage stage;
    stage.Paint(before.data(), colours.data(), 3, 3, 2, 2, {0, 0, 3, 3});
    const StageView& view = stage.Paint(after.data(), colours.data(), 3, 3, 2, 2, c.part);
    EXPECT_EQ((std::array<int, 4>{view.changedX, view.changedY, view.changedWidth, view.changedHeight}), c.changed);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 6; ++x) {
        const bool inside = x >= c.changed[0] && x < c.changed[0] + c.changed[2] && y >= c.changed[1] &&
                            y < c.changed[1] + c.changed[3];
        EXPECT_EQ(At(view, x, y), inside ? 7 : 1) << x << "," << y;
      }
    }
  }
}

TEST(StageTest, ANewSizeOrRepeatPaintsItAllAndTheRepeatStaysWithinTheLargestStage) {
  const std::array<uint8_t, 1024> colours = Colours();
  const std::vector<uint8_t> frame(720 * 400, 9);
  Stage stage;
  stage.Paint(frame.data(), colours.data(), 320, 200, 3, 3, {0, 0, 320, 200});
  const StageView& text = stage.Paint(frame.data(), colours.data(), 720, 400, 1, 1, {5, 5, 1, 1});
  EXPECT_EQ((std::array<int, 4>{text.width, text.height, text.changedWidth, text.changedHeight}),
            (std::array<int, 4>{720, 400, 720, 400}));
  const StageView& twice = stage.Paint(frame.data(), colours.data(), 720, 400, 2, 2, {5, 5, 1, 1});
  EXPECT_EQ((std::array<int, 4>{twice.width, twice.height, twice.changedWidth, twice.changedHeight}),
            (std::array<int, 4>{1440, 800, 1440, 800}));
  const StageView& huge = stage.Paint(frame.data(), colours.data(), 720, 400, 1000, 0, {0, 0, 720, 400});
  EXPECT_EQ(huge.width, 720 * (Stage::kMaxSide / 720));
  EXPECT_EQ(huge.height, 400) << "a repeat below 1 is 1";
  EXPECT_EQ(At(huge, huge.width - 1, huge.height - 1), 9);
}

}  // namespace
}  // namespace host
