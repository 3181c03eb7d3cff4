// A clip as a run of its own, fed the frames and sound blocks of a run by
// hand: where it ends (the frame of the first retrace at least its length
// after the point is not part of it), which frame is its last on its own
// clock (known before the run, for the progress line and the screenshots),
// and how its sound is renumbered.
#include "host/core/clip_sink.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/machine/vga_timing.h"

namespace host {
namespace {

using machine::VgaTiming;

struct SeenBy : machine::HostSink {
  std::vector<machine::VgaFrame> frames;
  std::vector<machine::AudioBlock> blocks;
  void OnFrame(const machine::VgaFrame& frame) override { frames.push_back(frame); }
  void OnAudio(const machine::AudioBlock& block) override { blocks.push_back(block); }
};

machine::VgaFrame FrameNumber(uint64_t n) {
  return {.number = n, .time = VgaTiming::RetraceStartNs(n), .graphicsMode = true, .width = 0, .height = 0,
          .pixels = nullptr, .palette = nullptr};
}

// Frames from the point's on, until the clip asks the run to stop.
void FeedFrames(ClipSink& clip, SeekPoint point) {
  for (uint64_t n = point.frame; n < point.frame + 20 && !clip.StopRequested(); ++n) clip.OnFrame(FrameNumber(n));
}

TEST(ClipSinkTest, TheClipEndsBeforeTheFirstRetraceItsLengthAfterThePointAndItsLastFrameIsKnownAhead) {
  const SeekPoint point = SeekPointOfFrame(100);
  const machine::VirtualTime period = VgaTiming::RetraceStartNs(101) - VgaTiming::RetraceStartNs(100);
  const machine::VirtualTime fiveFrames = VgaTiming::RetraceStartNs(105) - point.time;
  struct Case {
    SeekPoint point;
    machine::VirtualTime lengthNs;
    uint64_t frames;
  };
  const Case cases[] = {
      {point, 1, 1},
      {point, period - 1, 1},
      {point, period, 1},  // the next retrace lies exactly its length after the point
      {point, period + 1, 2},
      {point, fiveFrames - 1, 5},
      {point, fiveFrames, 5},
      {point, fiveFrames + 1, 6},
      // From power-on, shorter than the first retrace comes: that first frame all the same.
      {SeekPointOfFrame(0), 1, 1},
      {SeekPointOfFrame(0), VgaTiming::RetraceStartNs(1), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << c.point.frame << ", " << c.lengthNs << " ns");
    SeenBy seen;
    ClipSink clip(seen, c.point, c.lengthNs);
    FeedFrames(clip, c.point);
    ASSERT_EQ(seen.frames.size(), c.frames);
    EXPECT_TRUE(clip.Ended());
    EXPECT_EQ(seen.frames.front().number, 0u);
    EXPECT_EQ(seen.frames.back().number, c.frames - 1);
    EXPECT_EQ(seen.frames.back().time, ClipLastFrameTime(c.point, c.lengthNs, UINT64_MAX));
  }
  // A run that ends first: its own last frame.
  const machine::VirtualTime twoFrames = VgaTiming::RetraceStartNs(102) - point.time;
  EXPECT_EQ(ClipLastFrameTime(point, fiveFrames, VgaTiming::RetraceStartNs(102)), twoFrames);
  EXPECT_EQ(ClipLastFrameTime(point, kWholeRun, VgaTiming::RetraceStartNs(102)), twoFrames);
}

// The clip's sound starts at its own sample 0, at time 0, where its first
// block starts at the point's retrace; the blocks before are dropped.
TEST(ClipSinkTest, TheSoundIsNumberedFromTheClipsFirstSample) {
  const SeekPoint point = SeekPointOfFrame(100);
  const uint32_t rate = 44100;
  SeenBy seen;
  ClipSink clip(seen, point, kWholeRun);
  const machine::VirtualTime sample = machine::kNanosecondsPerSecond / rate;
  clip.OnAudio({.samples = nullptr, .frames = 64, .firstFrame = 9000, .firstFrameTime = point.time + sample / 2,
                .rateHz = rate});
  clip.OnAudio({.samples = nullptr, .frames = 64, .firstFrame = 9064,
                .firstFrameTime = point.time + sample / 2 + 64 * sample, .rateHz = rate});
  ASSERT_EQ(seen.blocks.size(), 2u);
  EXPECT_EQ(seen.blocks[0].firstFrame, 0u);
  EXPECT_EQ(seen.blocks[0].firstFrameTime, 0u);
  EXPECT_EQ(seen.blocks[1].firstFrame, 64u);
  EXPECT_EQ(seen.blocks[1].firstFrameTime, 64 * sample);
}

}  // namespace
}  // namespace host
