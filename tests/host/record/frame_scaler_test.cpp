#include "host/record/frame_scaler.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <cstring>
#include <numeric>
#include <vector>

namespace {

using host::record::AxisWeights;
using host::record::FrameScaler;

TEST(FrameScaler, RepeatsToTheSmallestMultipleAtLeastTheTarget) {
  EXPECT_EQ(host::record::RepeatFor(320, 1440), 5);
  EXPECT_EQ(host::record::RepeatFor(200, 1080), 6);
  EXPECT_EQ(host::record::RepeatFor(320, 640), 2);
  EXPECT_EQ(host::record::RepeatFor(320, 64), 1);
}

// Each target pixel averages the part of the repeated picture it covers.
TEST(FrameScaler, AxisWeightsAreTheCoveredShares) {
  struct Case {
    int source, repeat, target, pixel;
    std::vector<int> sources;
    std::vector<int32_t> weights;
  } cases[] = {
      {200, 6, 1080, 0, {0}, {16384}},
      // Covers [5.56, 6.67) of the repeated rows: 0.4 of row 0, 0.6 of row 1.
      {200, 6, 1080, 5, {0, 1}, {6554, 9830}},
      {320, 5, 1440, 1439, {319}, {16384}},
      // Shrinking: five source pixels in equal parts.
      {320, 1, 64, 3, {15, 16, 17, 18, 19}, {3277, 3277, 3277, 3277, 3276}},
  };
  for (const Case& c : cases) {
    const AxisWeights axis(c.source, c.repeat, c.target);
    ASSERT_EQ(axis.Target(), c.target);
    std::vector<int> sources;
    for (int t = 0; t < axis.Taps(c.pixel); ++t) sources.push_back(axis.First(c.pixel) + t);
    EXPECT_EQ(sources, c.sources) << c.source << "->" << c.target << " pixel " << c.pixel;
    EXPECT_EQ(std::vector<int32_t>(axis.Weights(c.pixel), axis.Weights(c.pixel) + axis.Taps(c.pixel)), c.weights)
        << c.source << "->" << c.target << " pixel " << c.pixel;
  }
  for (const Case& c : cases) {
    const AxisWeights axis(c.source, c.repeat, c.target);
    for (int i = 0; i < axis.Target(); ++i) {
      const int32_t* w = axis.Weights(i);
      EXPECT_EQ(std::accumulate(w, w + axis.Taps(i), 0), AxisWeights::kWeightOne);
    }
  }
}

struct Picture {
  AVFrame* frame = av_frame_alloc();
  Picture(int width, int height, AVPixelFormat format = AV_PIX_FMT_YUV420P) {
    frame->format = format;
    frame->width = width;
    frame->height = height;
    av_frame_get_buffer(frame, 0);
  }
  ~Picture() { av_frame_free(&frame); }
  uint8_t Luma(int x, int y) const { return frame->data[0][y * frame->linesize[0] + x]; }
};

// Columns of black and white VGA pixels: at 1440 wide each VGA pixel is
// 4.5 target pixels, so every one keeps 3 or 4 pure columns and only the
// columns on an edge blend. Sizes that shrink or stretch less evenly keep
// the same rule: pure runs differ by at most one.
TEST(FrameScaler, PixelsStayCrispAndEven) {
  std::vector<uint8_t> pixels(64000), palette(768, 0);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i % 2);
  for (int c = 0; c < 3; ++c) palette[3 + c] = 63;
  const machine::VgaFrame vga{0, 0, true, 320, 200, pixels.data(), palette.data()};

  for (const auto& [width, height] : {std::pair{1440, 1080}, std::pair{1280, 960}, std::pair{800, 600}}) {
    FrameScaler scaler(width, height);
    Picture picture(width, height);
    scaler.Scale(vga, *picture.frame);
    std::vector<int> runs;  // lengths of the pure black and pure white runs
    int run = 0;
    for (int x = 0; x < width; ++x) {
      const uint8_t y = picture.Luma(x, height / 2);
      if (y == 16 || y == 235) {
        if (run > 0 && picture.Luma(x - 1, height / 2) != y) {
          runs.push_back(run);
          run = 0;
        }
        ++run;
      } else {
        if (run > 0) runs.push_back(run);
        run = 0;
        EXPECT_GT(y, 16) << width;
        EXPECT_LT(y, 235) << width;
      }
    }
    if (run > 0) runs.push_back(run);
    ASSERT_EQ(runs.size(), 320u) << width << "x" << height;
    const auto [shortest, longest] = std::minmax_element(runs.begin(), runs.end());
    EXPECT_LE(*longest - *shortest, 1) << width << "x" << height;
    // Down a column nothing changes: the rows are all alike.
    for (int y = 0; y < height; ++y) ASSERT_EQ(picture.Luma(10, y), picture.Luma(10, 0)) << y;
    // The colours are BT.709 limited range: black and white in luma, grey in chroma.
    EXPECT_EQ(picture.frame->data[1][0], 128);
    EXPECT_EQ(picture.frame->data[2][0], 128);
  }
}

// A text frame scales from its own 720 x 400, in the same run of frames
// as the 320 x 200 ones: its halves keep their edge at the middle.
TEST(FrameScaler, TextFramesScaleFromTheirOwnSize) {
  std::vector<uint8_t> text(720 * 400, 0), graphics(64000, 1), palette(768, 0);
  for (size_t i = 0; i < text.size(); ++i) text[i] = i % 720 < 360 ? 1 : 0;
  for (int c = 0; c < 3; ++c) palette[3 + c] = 63;
  FrameScaler scaler(1440, 1080);
  Picture picture(1440, 1080);
  scaler.Scale({0, 0, true, 320, 200, graphics.data(), palette.data()}, *picture.frame);
  EXPECT_EQ(picture.Luma(1439, 1079), 235);
  scaler.Scale({1, 0, false, 720, 400, text.data(), palette.data()}, *picture.frame);
  for (int y = 0; y < 1080; y += 7) {
    ASSERT_EQ(picture.Luma(719, y), 235) << y;
    ASSERT_EQ(picture.Luma(720, y), 16) << y;
    ASSERT_EQ(picture.Luma(0, y), 235) << y;
    ASSERT_EQ(picture.Luma(1439, y), 16) << y;
  }
}

// A circle on the monitor (in mode 13h 1.2 times as many pixels across as
// down) stays a circle in a 16:9 video, between black bars that the scaler
// paints over whatever the picture held; in 4:4:4 the chroma has the luma's
// size and its edges.
TEST(FrameScaler, ACircleStaysRoundBetweenBlackBars) {
  std::vector<uint8_t> pixels(64000, 0), palette(768, 0);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const double dx = (x + 0.5 - 160) / 60.0;
      const double dy = (y + 0.5 - 100) / 50.0;
      if (dx * dx + dy * dy <= 1) pixels[static_cast<size_t>(y * 320 + x)] = 1;
    }
  }
  palette[3] = 63;  // red: every plane differs from black
  for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV444P}) {
    const bool full = format == AV_PIX_FMT_YUV444P;
    SCOPED_TRACE(full ? "4:4:4" : "4:2:0");
    FrameScaler scaler(1920, 1080, host::PictureAspect::k4x3, full ? host::ChromaFormat::k444 : host::ChromaFormat::k420);
    Picture picture(1920, 1080, format);
    for (int p = 0; p < 3; ++p) {
      std::memset(picture.frame->data[p], 0xAA, static_cast<size_t>(picture.frame->linesize[p]) * (full ? 1080 : p ? 540 : 1080));
    }
    scaler.Scale({0, 0, true, 320, 200, pixels.data(), palette.data()}, *picture.frame);
    int left = 1920, right = 0, top = 1080, bottom = 0;
    for (int y = 0; y < 1080; ++y) {
      for (int x = 0; x < 1920; ++x) {
        if (picture.Luma(x, y) <= 16) continue;
        left = std::min(left, x);
        right = std::max(right, x + 1);
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
      }
    }
    EXPECT_NEAR(right - left, bottom - top, 2);
    EXPECT_NEAR((left + right) / 2, 960, 1);
    EXPECT_NEAR((top + bottom) / 2, 540, 1);
    // The bars: 240 columns each side, black in every plane.
    const int chromaWidth = full ? 1920 : 960;
    const int bar = full ? 240 : 120;
    for (int y = 0; y < (full ? 1080 : 540); y += 3) {
      for (const int x : {0, bar - 1, chromaWidth - bar, chromaWidth - 1}) {
        ASSERT_EQ(picture.frame->data[1][y * picture.frame->linesize[1] + x], 128) << x << "," << y;
        ASSERT_EQ(picture.frame->data[2][y * picture.frame->linesize[2] + x], 128) << x << "," << y;
      }
      for (const int x : {0, 239, 1680, 1919}) ASSERT_EQ(picture.Luma(x, full ? y : 2 * y), 16) << x;
    }
    // The chroma's edge follows the luma's: red where the luma is lit.
    const int cx = full ? 960 : 480;
    const int cy = full ? 540 : 270;
    EXPECT_GT(picture.frame->data[2][cy * picture.frame->linesize[2] + cx], 200);
  }
}

}  // namespace
