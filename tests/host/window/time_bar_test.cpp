#include "host/window/time_bar.h"

#include <gtest/gtest.h>

namespace host {
namespace {

constexpr machine::VirtualTime kSecond = machine::kNanosecondsPerSecond;

TEST(TimeBarTest, ClockTextIsMinutesSecondsAndTenthsRoundedDown) {
  EXPECT_EQ(ClockText(0), "0:00.0");
  EXPECT_EQ(ClockText(kSecond - 1), "0:00.9");
  EXPECT_EQ(ClockText(47 * kSecond + 250'000'000), "0:47.2");
  EXPECT_EQ(ClockText(61 * kSecond), "1:01.0");
  EXPECT_EQ(ClockText(3600 * kSecond), "60:00.0");
}

// The bar lies over the foot of the picture's area, as large as the host's
// messages; a click maps its column on the track onto the run, and one
// outside the bar asks for nothing.
TEST(TimeBarTest, AClickOnTheTrackAsksForTheMomentUnderIt) {
  const PictureRect area{160, 0, 960, 720};  // a 960 x 720 picture in a 1280 x 720 window
  const TimeBarLayout layout = LayOutTimeBar(area);
  EXPECT_EQ(layout.dot, 2);
  EXPECT_EQ(layout.bar.x, 160);
  EXPECT_EQ(layout.bar.y + layout.bar.height, 720);
  EXPECT_EQ(layout.bar.height, kTimeBarHeightDots * 2);
  EXPECT_EQ(layout.bar.width, 960);
  const machine::VirtualTime total = 40 * kSecond;
  const int first = layout.trackX;
  const int last = layout.trackX + layout.trackWidth - 1;
  const int y = layout.bar.y + 1;
  EXPECT_EQ(TimeAtPoint(layout, first, y, total), 0u);
  EXPECT_EQ(TimeAtPoint(layout, last, y, total), total);
  const double column = static_cast<double>(total) / (last - first);
  EXPECT_NEAR(static_cast<double>(*TimeAtPoint(layout, first + (last - first) / 2, y, total)),
              static_cast<double>(total / 2), column);
  // The bar's margins count as the track's ends.
  EXPECT_EQ(TimeAtPoint(layout, layout.bar.x, y, total), 0u);
  EXPECT_EQ(TimeAtPoint(layout, layout.bar.x + layout.bar.width - 1, y, total), total);
  EXPECT_FALSE(TimeAtPoint(layout, first, layout.bar.y - 1, total));
  EXPECT_FALSE(TimeAtPoint(layout, layout.bar.x - 1, y, total));
  EXPECT_FALSE(TimeAtPoint(layout, first, layout.bar.y + layout.bar.height, total));
}

// The track is filled up to now, and each part's mark stands at its own
// column, over and under the track; the start has none.
TEST(TimeBarTest, TheTrackIsFilledUpToNowWithAMarkWhereEachPartBegins) {
  TimeBarView view;
  view.total = 100 * kSecond;
  view.elapsed = 25 * kSecond;
  view.marks = {0, 50 * kSecond, 100 * kSecond};
  view.part = "scene 2";
  const int width = 3 + 101 + 3;  // a track of 101 columns: one a second
  const OverlayPicture bar = DrawTimeBar(view, width);
  ASSERT_EQ(bar.width, width);
  ASSERT_EQ(bar.height, kTimeBarHeightDots);
  const auto at = [&](int x, int y) { return bar.argb[static_cast<size_t>(y * bar.width + x)]; };
  const int trackRow = 3 + 8 + 3 + 1;  // the track's middle row
  const uint32_t done = at(3, trackRow);
  const uint32_t ahead = at(3 + 99, trackRow);
  EXPECT_NE(done, ahead);
  EXPECT_EQ(at(3 + 25, trackRow), done);
  EXPECT_EQ(at(3 + 26, trackRow), ahead);
  const uint32_t mark = at(3 + 50, trackRow);
  EXPECT_NE(mark, done);
  EXPECT_NE(mark, ahead);
  EXPECT_EQ(at(3 + 50, trackRow - 2), mark);  // above the track
  EXPECT_EQ(at(3 + 50, trackRow + 2), mark);  // and below
  EXPECT_EQ(at(3 + 100, trackRow), mark);
  EXPECT_EQ(at(3, trackRow - 2), at(1, 1));  // no mark at the start: the box
  // Text in the top rows; a longer text is cut at the bar's end.
  bool inked = false;
  for (int x = 3; x < 3 + 8; ++x) inked = inked || at(x, 4) != at(1, 1);
  EXPECT_TRUE(inked);
  view.part = std::string(200, '#');
  EXPECT_EQ(DrawTimeBar(view, width).width, width);
}

}  // namespace
}  // namespace host
