// The video file's shape, frame rate, quality and layout, read back as a
// player reads it.
#include "host/record/media_writer.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cmath>

#include "host/record/frame_scaler.h"
#include "host/core/picture_area.h"
#include "host/record/record_readers.h"
#include "host/record/recorder.h"
#include "host/record/synthetic_run.h"

namespace {

using host::ChromaFormat;
using host::PictureAspect;
using host::Recorder;
using host::RecordingRequest;
using host::VideoRate;

constexpr double kFrameSeconds = 359200.0 / 25175000.0;

bool Record(const RecordingRequest& request, const std::function<void(machine::HostSink&)>& feed) {
  std::string error;
  std::unique_ptr<Recorder> recorder = Recorder::Open(request, error);
  EXPECT_NE(recorder, nullptr) << error;
  if (!recorder) return false;
  feed(*recorder);
  const bool ok = recorder->Finish(error);
  EXPECT_TRUE(ok) << error;
  return ok;
}

// A frame to hand over as the machine would, at retrace `number`.
struct Still {
  int width = machine::kFrameWidth;
  int height = machine::kFrameHeight;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t{machine::kFrameWidth} * machine::kFrameHeight, 0);
  std::vector<uint8_t> palette = std::vector<uint8_t>(768, 0);
  machine::VgaFrame At(uint64_t number) const {
    return {number, test::RetraceTime(number), width == machine::kFrameWidth, width, height, pixels.data(),
            palette.data()};
  }
};

// The luma and chroma planes that the picture's area covers, in a decoded
// picture of the size: the bounds of the pixels brighter than black.
host::PictureArea LitArea(const std::vector<uint8_t>& picture, int width, int height) {
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (picture[static_cast<size_t>(y) * width + x] <= 20) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  return {left, top, right - left + 1, bottom - top + 1};
}

// A white picture in a size of another shape: it fills the largest area of
// its own shape, centred, with black bars; the pixels stay square, and the
// MP4's index comes before its data.
TEST(MediaWriter, NeverStretchedAndTheIndexFirst) {
  const struct {
    const char* file;
    int width, height;
    PictureAspect aspect;
    host::PictureArea area;
  } cases[] = {
      {"wide.mp4", 640, 360, PictureAspect::k4x3, {80, 0, 480, 360}},     // 16:9: bars at the sides
      {"tall.mp4", 320, 400, PictureAspect::k4x3, {0, 80, 320, 240}},     // taller: bars above and below
      {"square.mkv", 640, 360, PictureAspect::k16x10, {32, 0, 576, 360}},  // square VGA pixels
      {"exact.mp4", 320, 240, PictureAspect::k4x3, {0, 0, 320, 240}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const test::ScratchDir scratch("shape");
    RecordingRequest request;
    request.mediaPath = (scratch.path / c.file).string();
    request.videoWidth = c.width;
    request.videoHeight = c.height;
    request.aspect = c.aspect;
    Still white;
    std::fill(white.pixels.begin(), white.pixels.end(), 1);
    for (int i = 3; i < 6; ++i) white.palette[static_cast<size_t>(i)] = 63;
    ASSERT_TRUE(Record(request, [&](machine::HostSink& sink) {
      for (uint64_t n = 0; n < 3; ++n) sink.OnFrame(white.At(n));
    }));
    const test::MediaSummary media = test::ProbeMedia(request.mediaPath);
    ASSERT_TRUE(media.ok);
    EXPECT_EQ(media.video.width, c.width);
    EXPECT_EQ(media.video.height, c.height);
    EXPECT_EQ(media.video.aspectNum, media.video.aspectDen);
    const test::DecodedMedia decoded = test::DecodeMedia(request.mediaPath, true);
    ASSERT_TRUE(decoded.ok);
    ASSERT_FALSE(decoded.pictures.empty());
    const host::PictureArea lit = LitArea(decoded.pictures.back(), c.width, c.height);
    EXPECT_EQ(lit.x, c.area.x);
    EXPECT_EQ(lit.y, c.area.y);
    EXPECT_EQ(lit.width, c.area.width);
    EXPECT_EQ(lit.height, c.area.height);
    if (std::string(c.file).ends_with(".mp4")) {
      const std::vector<std::string> boxes = test::TopLevelBoxes(request.mediaPath);
      const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
      const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
      ASSERT_NE(moov, boxes.end());
      ASSERT_NE(mdat, boxes.end());
      EXPECT_LT(moov, mdat);
    }
  }
}

// Lossless, the file holds exactly the recorder's own scaled pictures: with
// frames that repeat, a palette that changes under the same pixels, and the
// text screen in its own area, so that a picture reused when it should not
// be, or a border left unpainted, shows.
TEST(MediaWriter, LosslessDecodesToTheScaledPicture) {
  Still a;
  for (size_t i = 0; i < a.pixels.size(); ++i) a.pixels[i] = static_cast<uint8_t>((i * 7 + i / 320 * 3) % 5);
  for (size_t i = 0; i < 15; ++i) a.palette[i] = static_cast<uint8_t>(i * 4);
  Still recoloured = a;
  recoloured.palette[4] = 63;
  Still b = a;
  std::fill(b.pixels.begin(), b.pixels.begin() + 4000, 3);
  Still text;
  text.width = machine::kTextFrameWidth;
  text.height = machine::kTextFrameHeight;
  text.pixels.assign(size_t{machine::kTextFrameWidth} * machine::kTextFrameHeight, 0);
  for (size_t i = 0; i < text.pixels.size(); i += 3) text.pixels[i] = 7;
  text.palette[21] = 42;
  text.palette[22] = 42;
  text.palette[23] = 42;
  const Still* order[] = {&a, &a, &recoloured, &b, &b, &text, &text, &a};

  struct Mode {
    const char* name;
    ChromaFormat chroma;
    bool lossless;
    const char* pixelFormat;
  } modes[] = {
      {"4:4:4", ChromaFormat::k444, false, "yuv444p"},
      {"4:2:0", ChromaFormat::k420, false, "yuv420p"},
      // Exact in RGB too: the planes are the colours themselves.
      {"RGB", ChromaFormat::k420, true, "gbrp"},
  };
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    const test::ScratchDir scratch("lossless");
    RecordingRequest request;
    request.mediaPath = (scratch.path / "lossless.mkv").string();
    request.videoWidth = 480;  // the 4:3 area is 400 x 300, between bars
    request.videoHeight = 300;
    request.crf = 0;
    request.chroma = mode.chroma;
    request.lossless = mode.lossless;
    ASSERT_TRUE(Record(request, [&](machine::HostSink& sink) {
      for (size_t n = 0; n < std::size(order); ++n) sink.OnFrame(order[n]->At(n));
    }));
    const test::MediaSummary media = test::ProbeMedia(request.mediaPath);
    EXPECT_EQ(media.video.pixelFormat, mode.pixelFormat);
    EXPECT_EQ(media.video.profile, "High 4:4:4 Predictive");
    const test::DecodedMedia decoded = test::DecodeMedia(request.mediaPath, true, mode.lossless);
    ASSERT_TRUE(decoded.ok);
    ASSERT_EQ(decoded.pictures.size(), std::size(order));

    const bool half = !mode.lossless && mode.chroma == ChromaFormat::k420;
    const host::record::PlaneColours colours = mode.lossless ? host::record::PlaneColours::kGbr
                                               : half        ? host::record::PlaneColours::kYuv420
                                                             : host::record::PlaneColours::kYuv444;
    host::record::FrameScaler scaler(480, 300, {PictureAspect::k4x3, colours, false});
    AVFrame* expected = av_frame_alloc();
    expected->format = half ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV444P;
    expected->width = 480;
    expected->height = 300;
    ASSERT_EQ(av_frame_get_buffer(expected, 0), 0);
    for (size_t n = 0; n < std::size(order); ++n) {
      scaler.Scale(order[n]->At(n), *expected);
      std::vector<uint8_t> picture;
      if (mode.lossless) {
        // Decoded to the screen's red, green and blue: the G, B, R planes.
        for (int y = 0; y < 300; ++y) {
          for (int x = 0; x < 480; ++x) {
            for (const int p : {2, 0, 1}) picture.push_back(expected->data[p][y * expected->linesize[p] + x]);
          }
        }
      }
      for (int p = 0; p < 3 && !mode.lossless; ++p) {
        const int divide = p > 0 && half ? 2 : 1;
        for (int y = 0; y < 300 / divide; ++y) {
          const uint8_t* row = expected->data[p] + static_cast<ptrdiff_t>(y) * expected->linesize[p];
          picture.insert(picture.end(), row, row + 480 / divide);
        }
      }
      EXPECT_TRUE(picture == decoded.pictures[n]) << "frame " << n;
    }
    av_frame_free(&expected);
  }
}

// The VGA frame number drawn as a band along row 0, read back from a
// lossless picture: the frame on display when the camera took it.
int BandWidth(const std::vector<uint8_t>& picture, uint8_t bandLuma) {
  return static_cast<int>(std::count(picture.begin(), picture.begin() + 320, bandLuma));
}

// At a camera's rate each frame shows the VGA frame on display at its
// instant, the file lasts as long as the run to within one frame, and the
// sound starts with the picture it belongs to.
TEST(MediaWriter, CameraRateShowsTheFrameOnDisplayAtEachInstant) {
  for (const auto& [rate, fps] : {std::pair{VideoRate::k60, 60}, std::pair{VideoRate::k50, 50}}) {
    SCOPED_TRACE(fps);
    const test::ScratchDir scratch("camera");
    RecordingRequest request;
    request.mediaPath = (scratch.path / "camera.mkv").string();
    request.videoWidth = 320;
    request.videoHeight = 240;
    request.crf = 0;
    request.rate = rate;
    test::SyntheticRun run;
    ASSERT_TRUE(Record(request, [&](machine::HostSink& sink) { run.Feed(sink); }));

    const test::MediaSummary media = test::ProbeMedia(request.mediaPath);
    ASSERT_TRUE(media.ok);
    EXPECT_EQ(media.video.rateNum, fps);
    EXPECT_EQ(media.video.rateDen, 1);
    const double vgaEnd = static_cast<double>(test::RetraceTime(run.frames - 1)) * 1e-9 + kFrameSeconds;
    EXPECT_NEAR(media.video.endSeconds, vgaEnd, 1.0 / fps + 0.0005);
    EXPECT_NEAR(media.audio.endSeconds, static_cast<double>(run.frames) * kFrameSeconds, kFrameSeconds);

    const test::DecodedMedia decoded = test::DecodeMedia(request.mediaPath, true);
    ASSERT_TRUE(decoded.ok);
    ASSERT_EQ(static_cast<int64_t>(decoded.pictures.size()), media.video.packets);
    // Colour 2 is (10, 20, 30): its BT.709 luma.
    const double y = (0.2126 * 40.6 + 0.7152 * 81.0 + 0.0722 * 121.4) / 255.0;
    const auto bandLuma = static_cast<uint8_t>(std::lround(16 + 219 * y));
    for (size_t k = 0; k < decoded.pictures.size(); ++k) {
      const auto instant = static_cast<machine::VirtualTime>(k * 1'000'000'000ull / static_cast<uint64_t>(fps));
      uint64_t shown = 0;
      while (shown + 1 < run.frames && test::RetraceTime(shown + 1) <= instant) ++shown;
      ASSERT_EQ(BandWidth(decoded.pictures[k], bandLuma), static_cast<int>(std::min<uint64_t>(shown, 320)))
          << "frame " << k;
    }
    size_t light = 0;
    while (light < decoded.frameLuma.size() && decoded.frameLuma[light] < 128) ++light;
    ASSERT_LT(light, decoded.frameLuma.size());
    size_t loud = 0;
    while (loud < decoded.audio.size() && std::fabs(decoded.audio[loud]) < 0.05f) ++loud;
    ASSERT_LT(loud, decoded.audio.size());
    const double soundStart = decoded.audioStartSeconds + static_cast<double>(loud / 2) / decoded.audioRateHz;
    EXPECT_NEAR(soundStart, decoded.frameSeconds[light], 1.0 / fps);
  }
}

}  // namespace

namespace scanlines {

// The brightest and darkest screen row of each VGA row (the screen rows
// whose centre lies in it), in one column of a channel's rows.
struct RowProfile {
  std::vector<int> peak, dip;
};
RowProfile ProfileOf(const std::vector<int>& column, int top, int rows) {
  RowProfile profile{std::vector<int>(200, 0), std::vector<int>(200, 255)};
  for (int k = 0; k < rows; ++k) {
    const size_t vgaRow = static_cast<size_t>((2 * k + 1) * 200 / (2 * rows));
    const int value = column[static_cast<size_t>(top + k)];
    profile.peak[vgaRow] = std::max(profile.peak[vgaRow], value);
    profile.dip[vgaRow] = std::min(profile.dip[vgaRow], value);
  }
  return profile;
}

}  // namespace scanlines

// A frame of one flat colour, recorded with scanlines: every VGA row has the
// same peak and the same dip at 720, 1080 and 2160 lines, the peak the
// colour itself, in the exact RGB picture and in the luma of the default
// 4:2:0 one; the text screen, which had no doubled lines, has none.
TEST(MediaWriter, ScanlinesGiveEveryVgaRowTheSameProfile) {
  Still flat;
  std::fill(flat.pixels.begin(), flat.pixels.end(), 1);
  flat.palette[3] = 50;  // (203, 150, 101)
  flat.palette[4] = 37;
  flat.palette[5] = 25;
  Still text = flat;
  text.width = machine::kTextFrameWidth;
  text.height = machine::kTextFrameHeight;
  text.pixels.assign(size_t{machine::kTextFrameWidth} * machine::kTextFrameHeight, 1);
  const struct {
    int width, height;
    bool lossless;
  } cases[] = {{960, 720, true}, {1440, 1080, true}, {2880, 2160, true}, {1440, 1080, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << (c.lossless ? " RGB" : " 4:2:0"));
    const test::ScratchDir scratch("scanlines");
    RecordingRequest request;
    request.mediaPath = (scratch.path / "scanlines.mkv").string();
    request.videoWidth = c.width;
    request.videoHeight = c.height;
    request.lossless = c.lossless;
    request.crf = 0;
    request.scanlines = true;
    ASSERT_TRUE(Record(request, [&](machine::HostSink& sink) {
      sink.OnFrame(flat.At(0));
      sink.OnFrame(text.At(1));
    }));
    const test::DecodedMedia decoded = test::DecodeMedia(request.mediaPath, true, c.lossless);
    ASSERT_TRUE(decoded.ok);
    ASSERT_EQ(decoded.pictures.size(), 2u);
    // Red in RGB; the luma over its black level in 4:2:0.
    const auto column = [&](const std::vector<uint8_t>& picture) {
      std::vector<int> values;
      for (int y = 0; y < c.height; ++y) {
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(c.width) + static_cast<size_t>(c.width / 2);
        values.push_back(c.lossless ? picture[3 * at] : picture[at] - 16);
      }
      return values;
    };
    const std::vector<int> graphics = column(decoded.pictures[0]);
    const scanlines::RowProfile profile = scanlines::ProfileOf(graphics, 0, c.height);
    const auto [lowPeak, highPeak] = std::minmax_element(profile.peak.begin(), profile.peak.end());
    const auto [lowDip, highDip] = std::minmax_element(profile.dip.begin(), profile.dip.end());
    const int full = c.lossless ? 203 : *highPeak;
    EXPECT_EQ(*lowPeak, full);
    EXPECT_EQ(*highPeak, full);
    EXPECT_LE(*highDip - *lowDip, full / 50) << "dips " << *lowDip << " to " << *highDip;
    EXPECT_NEAR(*highDip, full * 144 / 256, 2);
    const std::vector<int> textColumn = column(decoded.pictures[1]);
    EXPECT_TRUE(std::all_of(textColumn.begin(), textColumn.end(), [&](int v) { return v == textColumn[0]; }));
  }
}
