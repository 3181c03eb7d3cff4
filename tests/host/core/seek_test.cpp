#include "host/core/seek.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/core/options.h"
#include "host/core/presentation_parts.h"
#include "host/core/runner.h"
#include "host/memory/memory_host.h"
#include "platform/machine/vga_timing.h"

namespace host {
namespace {

constexpr machine::VirtualTime kSecond = machine::kNanosecondsPerSecond;
constexpr machine::VirtualTime kLingerNs = 5 * kSecond;

machine::MachineConfig Config() {
  return ParseCommandLine(std::vector<std::string_view>{"--clock", "12:34:56"}).options.MachineConfig({});
}

TEST(SeekTest, ThePointIsTheLastRetraceAtOrBeforeTheMoment) {
  const machine::VirtualTime second = machine::VgaTiming::RetraceStartNs(1);
  const machine::VirtualTime frame100 = machine::VgaTiming::RetraceStartNs(100);
  struct Case {
    machine::VirtualTime target;
    uint64_t frame;
  };
  const Case cases[] = {
      {0, 0},
      {machine::VgaTiming::RetraceStartNs(0), 0},  // the first frame: the run from power-on
      {second - 1, 0},
      {second, 1},
      {frame100 - 1, 99},
      {frame100, 100},
      {frame100 + 1, 100},
      {24 * kSecond, 1681},  // 24 s x 70.086 frames a second, less the first retrace's 13 ms
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const SeekPoint point = SeekPointAt(c.target);
    EXPECT_EQ(point.frame, c.frame);
    EXPECT_EQ(point.time, c.frame == 0 ? 0 : machine::VgaTiming::RetraceStartNs(c.frame));
    EXPECT_LE(point.time, c.target);
  }
}

// The run from a seek is the uninterrupted run from the same retrace on:
// its frames for two seconds (the last ones stand on the credits' screen
// while the final screen lingers), all of its sound from the first sample
// due at or after that retrace, and its standard output. Ten moments over
// the whole run: the set-up in text mode, the title, the fade-in, every
// stage of the scene, the dedication and the credits.
TEST(SeekTest, FramesSoundAndOutputFromASeekAreThoseOfTheWholeRunFromThere) {
  const machine::MachineConfig config = Config();
  MemoryHost whole;
  ASSERT_EQ(RunPresentation(config, whole, kLingerNs).exitCode, 0);
  ASSERT_GT(whole.Frames().back().time, 46 * kSecond);
  // The credits are written just before their first frame.
  const machine::VirtualTime credits = PartStart(MeasureTimeline(config, kLingerNs), PresentationPart::kCredits);

  const double moments[] = {0.3, 2.5, 5.0, 8.7, 13.2, 19.9, 25.0, 31.4, 38.6, 44.0};
  for (const double seconds : moments) {
    SCOPED_TRACE(seconds);
    const auto target = static_cast<machine::VirtualTime>(seconds * kSecond);
    MemoryHost seeked;
    const machine::RunResult result = RunPresentationFrom(config, seeked, target, kLingerNs).result;
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(result.stoppedByHost);

    const SeekPoint point = SeekPointAt(target);
    ASSERT_FALSE(seeked.Frames().empty());
    EXPECT_EQ(seeked.Frames().front().number, point.frame);
    EXPECT_EQ(seeked.Frames().front().time, point.time);
    const std::vector<FrameRecord>& all = whole.Frames();
    const size_t first = static_cast<size_t>(point.frame);
    ASSERT_EQ(seeked.Frames().size(), all.size() - first);
    for (size_t i = 0; i < seeked.Frames().size() && all[first + i].time < target + 2 * kSecond; ++i) {
      ASSERT_EQ(seeked.Frames()[i].hash, all[first + i].hash) << "frame " << all[first + i].number;
      ASSERT_EQ(seeked.Frames()[i].time, all[first + i].time);
    }

    // The sound's first sample is the first one due at or after the point.
    ASSERT_GE(seeked.AudioFirstFrameTime(), point.time);
    const uint64_t skipped = seeked.AudioFirstFrame() - whole.AudioFirstFrame();
    ASSERT_LT(seeked.AudioFirstFrameTime() - point.time, kSecond / whole.AudioRateHz() + 1);
    if (skipped > 0) {
      const machine::VirtualTime before =
          whole.AudioFirstFrameTime() + (skipped - 1) * kSecond / whole.AudioRateHz();
      EXPECT_LT(before, point.time);
    }
    ASSERT_EQ(seeked.Audio().size(), whole.Audio().size() - 2 * skipped);
    EXPECT_TRUE(std::equal(seeked.Audio().begin(), seeked.Audio().end(), whole.Audio().begin() + 2 * skipped));
    EXPECT_EQ(seeked.Stdout(), point.time < credits ? whole.Stdout() : "");
  }
}

// A host that asks to stop while the run is still unseen ends it there: a
// window closed during a seek does not wait for the seek to finish.
class StopAfterFrames final : public machine::HostSink {
 public:
  explicit StopAfterFrames(int polls) : polls_(polls) {}
  void OnFrame(const machine::VgaFrame&) override { ++frames; }
  bool StopRequested() override { return --polls_ < 0; }
  int frames = 0;

 private:
  int polls_;
};

TEST(SeekTest, AStopOfTheLiveHostEndsTheUnseenPart) {
  StopAfterFrames live(10);
  const machine::RunResult result = RunPresentationFrom(Config(), live, 30 * kSecond).result;
  EXPECT_TRUE(result.stoppedByHost);
  EXPECT_EQ(live.frames, 0);
}

// A point named while the run goes: one ahead is reached at its retrace;
// one whose retrace has passed (a song's moment reached only after it was
// known) is taken at the second retrace from now, the first that the
// machine, told after the last frame that nobody sees, draws again.
TEST(SeekTest, APointAimedAtLateIsTakenAtTheNextRetraceThatIsDrawn) {
  struct Frames : machine::HostSink {
    std::vector<uint64_t> numbers;
    void OnFrame(const machine::VgaFrame& frame) override { numbers.push_back(frame.number); }
  };
  struct Case {
    uint64_t aimedAt;
    uint64_t firstLive;
  };
  const Case cases[] = {{15, 15}, {11, 11}, {10, 11}, {3, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aimedAt);
    Frames live;
    SeekSink seek(live);
    const auto frame = [](uint64_t n) {
      return machine::VgaFrame{.number = n, .time = machine::VgaTiming::RetraceStartNs(n), .graphicsMode = true,
                               .width = 0, .height = 0, .pixels = nullptr, .palette = nullptr};
    };
    for (uint64_t n = 0; n < 10; ++n) seek.OnFrame(frame(n));
    seek.Aim(SeekPointOfFrame(c.aimedAt));
    for (uint64_t n = 10; n < 20; ++n) {
      seek.OnFrame(frame(n));
      // Asked after each frame: whether the next one is drawn.
      EXPECT_EQ(seek.SeesPictures(), n + 1 >= c.firstLive) << n;
    }
    ASSERT_FALSE(live.numbers.empty());
    EXPECT_EQ(live.numbers.front(), c.firstLive);
    EXPECT_EQ(live.numbers.back(), 19u);
  }
}

}  // namespace
}  // namespace host
