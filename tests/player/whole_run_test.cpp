// The whole presentation with its built-in song, through the in-memory host:
// the song plays from the timer interrupt during the scene only, the BIOS
// clock keeps its time, the scene ends on the song's row, and the run ends
// with the credits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "demo/tick_hook.h"
#include "host/core/runner.h"
#include "host/memory/memory_host.h"
#include "platform/machine/machine.h"
#include "player/player_clock.h"
#include "player/player_state.h"
#include "support/test_machine.h"

namespace test {
namespace {

// What the timer chain and the song showed at each retrace.
struct RetraceSample {
  machine::VirtualTime time;
  uint32_t biosTicks;
  uint16_t totalTicks;
  uint8_t currentRow;
  bool playing;  // the player's handler is in the timer chain
};

// The in-memory host, with a look at the machine at every retrace.
class RunProbe final : public machine::HostSink {
 public:
  void OnFrame(const machine::VgaFrame& frame) override {
    memory.OnFrame(frame);
    const machine::Machine& pc = machine::Current();
    const InterruptHandler timer = pc.Vector(0x08);
    samples.push_back({frame.time, pc.BiosTickCount(), totalTicks, currentRow,
                       timer == &PlayerTimerHandler || timer == &TickHookHandler});
  }
  void OnAudio(const machine::AudioBlock& block) override { memory.OnAudio(block); }
  bool OnStdout(const uint8_t* bytes, size_t count) override {
    return memory.OnStdout(bytes, count);
  }
  // Every port access is a moment to look at the scene's end condition and
  // at the timer chain.
  void OnPortAccess(const machine::PortAccess& access) override {
    ++portAccesses;
    const InterruptHandler timer = machine::Current().Vector(0x08);
    const bool playing = timer == &PlayerTimerHandler || timer == &TickHookHandler;
    if (playing && conditionTime == 0 && totalTicks > 1500 && currentRow >= 62) {
      conditionTime = access.time;
    }
    if (!playing && wasPlaying && stopTime == 0) stopTime = access.time;
    wasPlaying = playing;
  }

  host::MemoryHost memory;
  std::vector<RetraceSample> samples;
  uint64_t portAccesses = 0;
  bool wasPlaying = false;
  machine::VirtualTime conditionTime = 0;  // first seen: past tick 1500 on row 62 or more
  machine::VirtualTime stopTime = 0;       // the player's handler left the timer chain
};

machine::MachineConfig TracingConfig() {
  machine::MachineConfig config = DefaultTestConfig();
  config.tracePorts = true;
  return config;
}

class WholeRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    probe = new RunProbe;
    result = host::RunPresentation(TracingConfig(), *probe);
  }
  static void TearDownTestSuite() {
    delete probe;
    probe = nullptr;
  }

  static RunProbe* probe;
  static machine::RunResult result;
};

RunProbe* WholeRun::probe = nullptr;
machine::RunResult WholeRun::result = {};

TEST_F(WholeRun, EndsWithTheCredits) {
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_FALSE(result.stoppedByHost);
  const std::string& out = probe->memory.Stdout();
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t end; (end = out.find("\r\n", from)) != std::string::npos; from = end + 2) {
    lines.push_back(out.substr(from, end - from));
  }
  EXPECT_EQ(from, out.size()) << "every line ends in CR LF";
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "");
  EXPECT_NE(lines[1].find('\x84'), std::string::npos);
  EXPECT_EQ(lines[2], "loving code by zuvo");
  EXPECT_EQ(lines[3], "caring music by umo");
  EXPECT_EQ(lines[4], "happy graphics by zuvo");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], "tes loves kopu");
  EXPECT_EQ(lines[7], "");
}

TEST_F(WholeRun, TheSceneEndsOnTheSongsRow) {
  // The player keeps its last row after the stop, the hook its count.
  EXPECT_GT(totalTicks, 1500);
  EXPECT_GE(currentRow, 62);
  // The scene stopped within the tick in which both first held: at the end
  // of the frame that first saw them.
  ASSERT_GT(probe->conditionTime, 0u);
  ASSERT_GT(probe->stopTime, probe->conditionTime);
  EXPECT_LT(probe->stopTime - probe->conditionTime, machine::kNanosecondsPerSecond / 50);
}

TEST_F(WholeRun, TheBiosClockKeepsItsRateThroughout) {
  // One BIOS tick per 65536 timer counts, before, during and after the song.
  // The count moves in whole ticks, and the start and the stop of playback
  // may each cost up to one: the timer period running at the start is counted
  // as one of the player's, and the accumulator's remainder at the stop is
  // dropped.
  const std::vector<RetraceSample>& samples = probe->samples;
  ASSERT_GT(samples.size(), 2000u);
  const RetraceSample& origin = samples.front();
  bool sawPlaying = false;
  double worst = 0;
  for (const RetraceSample& s : samples) {
    sawPlaying = sawPlaying || s.playing;
    const double seconds = double(s.time - origin.time) / double(machine::kNanosecondsPerSecond);
    const double deviation =
        double(s.biosTicks - origin.biosTicks) - seconds * double(machine::kPitInputHz) / 65536.0;
    worst = std::max(worst, std::abs(deviation));
  }
  EXPECT_TRUE(sawPlaying);
  EXPECT_LT(worst, 3.0);
}

TEST_F(WholeRun, SoundOnlyWhileTheSongPlays) {
  const std::vector<RetraceSample>& samples = probe->samples;
  machine::VirtualTime start = 0;
  machine::VirtualTime stop = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    if (samples[i].playing && !samples[i - 1].playing) start = samples[i - 1].time;
    if (!samples[i].playing && samples[i - 1].playing) stop = samples[i].time;
  }
  ASSERT_GT(start, 0u);
  ASSERT_GT(stop, start);

  const std::vector<int16_t>& audio = probe->memory.Audio();
  const uint32_t rate = probe->memory.AudioRateHz();
  ASSERT_GT(rate, 0u);
  const machine::VirtualTime first = probe->memory.AudioFirstFrameTime();
  auto timeOf = [&](size_t frame) {
    return first + machine::VirtualTime(frame) * machine::kNanosecondsPerSecond / rate;
  };
  // Per virtual second of output: is there any sound in it?
  size_t loudBefore = 0;
  size_t loudAfter = 0;
  std::vector<int> loudSeconds;
  for (size_t f = 0; f < audio.size() / 2; ++f) {
    const bool loud = audio[2 * f] != 0 || audio[2 * f + 1] != 0;
    if (!loud) continue;
    const machine::VirtualTime t = timeOf(f);
    if (t < start) ++loudBefore;
    if (t > stop) ++loudAfter;
    if (t >= start && t <= stop) {
      const int second = int((t - start) / machine::kNanosecondsPerSecond);
      if (loudSeconds.empty() || loudSeconds.back() != second) loudSeconds.push_back(second);
    }
  }
  EXPECT_EQ(loudBefore, 0u);
  EXPECT_EQ(loudAfter, 0u);
  // Every whole second of the scene has sound in it.
  const int sceneSeconds = int((stop - start) / machine::kNanosecondsPerSecond);
  EXPECT_GE(sceneSeconds, 30);
  EXPECT_EQ(int(loudSeconds.size()), sceneSeconds + 1);
}

}  // namespace
}  // namespace test
