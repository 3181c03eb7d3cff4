#include "host/core/letterbox.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(LetterboxTest, TheLargestCentred4To3PictureThatFits) {
  struct Case {
    int width, height;
    PictureRect expected;
  };
  const Case cases[] = {
      {960, 720, {0, 0, 960, 720}},        // the default window, exactly 4:3
      {1600, 1200, {0, 0, 1600, 1200}},    // 5 x 6 screen pixels per VGA pixel
      {1920, 1080, {240, 0, 1440, 1080}},  // wide: bars left and right
      {1280, 1024, {0, 32, 1280, 960}},    // tall: bars above and below
      {321, 240, {0, 0, 320, 240}},        // an odd column over: no room for a bar on each side
      {100, 1000, {0, 462, 100, 75}},
      {0, 0, {0, 0, 0, 0}},                // minimised
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    const PictureRect r = Letterbox(c.width, c.height);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.width, c.expected.width);
    EXPECT_EQ(r.height, c.expected.height);
  }
}

}  // namespace
}  // namespace host
