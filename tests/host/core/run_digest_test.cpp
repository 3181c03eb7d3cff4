// The run's fingerprint that the page and a native run compare: it must
// see every pixel of a frame at the frame's own size, and every frame and
// sample of a whole run.
#include "host/core/run_digest.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/core/runner.h"
#include "host/memory/memory_host.h"

namespace host {
namespace {

TEST(RunDigest, AFrameHashTakesEveryPixelAtTheFramesSizeAndThePalette) {
  std::vector<uint8_t> pixels(720 * 400, 0);
  std::vector<uint8_t> palette(768, 0);
  machine::VgaFrame text{0, 0, false, 720, 400, pixels.data(), palette.data()};
  const uint64_t blank = FrameHash(text);

  pixels.back() = 7;  // the text screen's last dot, far past a 320 x 200 picture
  EXPECT_NE(FrameHash(text), blank);
  pixels.back() = 0;
  palette.back() = 63;
  EXPECT_NE(FrameHash(text), blank);
  palette.back() = 0;

  machine::VgaFrame graphics{0, 0, true, 320, 200, pixels.data(), palette.data()};
  EXPECT_NE(FrameHash(graphics), blank) << "the same bytes at another size are another picture";
}

TEST(RunDigest, AWholeRunHasEveryFrameAndSampleAndItsJsonNamesThem) {
  machine::MachineConfig config;
  RunDigest digest;
  const int exitCode = RunPresentation(config, digest).exitCode;
  MemoryHost memory;
  RunPresentation(config, memory);

  ASSERT_EQ(digest.Frames().size(), memory.Frames().size());
  EXPECT_EQ(digest.Frames().back().time, memory.Frames().back().time);
  EXPECT_EQ(digest.AudioFrames(), memory.Audio().size() / 2);
  EXPECT_EQ(digest.StdoutBytes(), memory.Stdout().size());

  const std::string json = digest.Json(exitCode);
  const FrameDigest& last = digest.Frames().back();
  EXPECT_EQ(json.rfind("{\"frames\":[[0,", 0), 0u);
  EXPECT_NE(json.find("[" + std::to_string(last.number) + "," + std::to_string(last.time) + ","), std::string::npos);
  EXPECT_NE(json.find("\"exitCode\":0}"), std::string::npos);
}

}  // namespace
}  // namespace host
