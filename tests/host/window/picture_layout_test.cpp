#include "host/window/picture_layout.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(PictureLayoutTest, EachScalingFillsThe4To3AreaAsFarAsItMay) {
  struct Case {
    Scaling scaling;
    int frameWidth, frameHeight, outputWidth, outputHeight;
    PictureLayout expected;
  };
  const Case cases[] = {
      // 960 x 720: 3 x 3 fit, the stage 960 x 600 is stretched to 960 x 720.
      {Scaling::kSharp, 320, 200, 960, 720, {960, 600, 3, 3, {0, 0, 960, 720}}},
      // Full HD: a 1440 x 1080 area; 4 x 5 fit.
      {Scaling::kSharp, 320, 200, 1920, 1080, {1280, 1000, 4, 5, {240, 0, 1440, 1080}}},
      // Text mode in the same window: 720 x 400 fits once, then is stretched.
      {Scaling::kSharp, 720, 400, 960, 720, {720, 400, 1, 1, {0, 0, 960, 720}}},
      // Smaller than the frame: the frame once, scaled down.
      {Scaling::kSharp, 720, 400, 320, 240, {720, 400, 1, 1, {0, 0, 320, 240}}},
      // Nearest: the whole multiples closest to 4:3 that fit, centred. 5 x 6
      // is 4:3 exactly; 4 x 5 is 1280 x 1000, 4 % narrow.
      {Scaling::kNearest, 320, 200, 1600, 1200, {1600, 1200, 5, 6, {0, 0, 1600, 1200}}},
      {Scaling::kNearest, 320, 200, 1920, 1080, {1280, 1000, 4, 5, {320, 40, 1280, 1000}}},
      {Scaling::kNearest, 320, 200, 1280, 1024, {1280, 1000, 4, 5, {0, 12, 1280, 1000}}},
      // 960 x 600 (3 x 3) is as far off, 20 % wide, as 640 x 600 is narrow:
      // the pixels taller than wide, as on the monitor.
      {Scaling::kNearest, 320, 200, 960, 720, {640, 600, 2, 3, {160, 60, 640, 600}}},
      {Scaling::kNearest, 320, 200, 1280, 960, {960, 800, 3, 4, {160, 80, 960, 800}}},
      {Scaling::kNearest, 720, 400, 1920, 1080, {720, 800, 1, 2, {600, 140, 720, 800}}},
      // ... unless even one repetition is too large.
      {Scaling::kNearest, 720, 400, 320, 240, {720, 400, 1, 1, {0, 0, 320, 240}}},
      {Scaling::kSmooth, 320, 200, 1920, 1080, {320, 200, 1, 1, {240, 0, 1440, 1080}}},
      {Scaling::kSharp, 320, 200, 0, 0, {320, 200, 1, 1, {0, 0, 0, 0}}},  // minimised
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.scaling) << ": " << c.frameWidth << "x"
                                      << c.frameHeight << " in " << c.outputWidth << "x" << c.outputHeight);
    const PictureLayout l = LayOutPicture(c.scaling, c.frameWidth, c.frameHeight, c.outputWidth, c.outputHeight);
    EXPECT_EQ(l.stageWidth, c.expected.stageWidth);
    EXPECT_EQ(l.stageHeight, c.expected.stageHeight);
    EXPECT_EQ(l.repeatX, c.expected.repeatX);
    EXPECT_EQ(l.repeatY, c.expected.repeatY);
    EXPECT_EQ(l.target.x, c.expected.target.x);
    EXPECT_EQ(l.target.y, c.expected.target.y);
    EXPECT_EQ(l.target.width, c.expected.target.width);
    EXPECT_EQ(l.target.height, c.expected.target.height);
  }
}

TEST(PictureLayoutTest, TheFirstWindowIsTheLargestMultipleIn80PercentOfTheDesktop) {
  EXPECT_EQ(DefaultWindowScale(1280, 1024), 3);  // 1024 x 819 holds 960 x 720
  EXPECT_EQ(DefaultWindowScale(1920, 1080), 3);  // 864 high: 720 fits, 960 does not
  EXPECT_EQ(DefaultWindowScale(3840, 2160), 7);
  EXPECT_EQ(DefaultWindowScale(400, 300), 1);    // never less than one
  EXPECT_EQ(DefaultWindowScale(0, 0), 1);
}

}  // namespace
}  // namespace host
