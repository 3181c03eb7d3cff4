// The art and the song in a whole run: what the audience sees and hears
// while the scene plays, with the clock fixed so that the flashes repeat.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "demo/tick_hook.h"
#include "host/core/runner.h"
#include "host/memory/memory_host.h"
#include "platform/machine/machine.h"
#include "assets/embedded_assets.h"
#include "player/player_clock.h"
#include "player/player_state.h"
#include "support/sound_levels.h"
#include "support/test_machine.h"
#include "tests/assets/scene_art.h"

namespace test {
namespace {

// The pair steps in front of the picture when the scene's tick count reaches
// this (the demo sequence's stage table).
constexpr uint16_t kPairStepsForwardTick = 900;

// The number of the song's instrument named name, 0 when there is none.
int SongInstrument(const char* name) {
  for (int n = 1; n <= 31; ++n) {
    const char* field = reinterpret_cast<const char*>(songBlob) + 20 + 30 * (n - 1);
    if (std::strncmp(field, name, 22) == 0) return n;
  }
  return 0;
}

// The palette of every frame shown while the song plays, the moment the
// player's handler leaves the timer chain, the first frame shown after the
// pair has stepped forward and the moment the player first starts the crash.
class SceneProbe final : public machine::HostSink {
 public:
  void OnFrame(const machine::VgaFrame& frame) override {
    memory.OnFrame(frame);
    if (Playing()) {
      std::array<uint8_t, 768> palette;
      std::memcpy(palette.data(), frame.palette, palette.size());
      scenePalettes.push_back(palette);
      if (entranceTime == 0 && totalTicks >= kPairStepsForwardTick) entranceTime = frame.time;
    }
  }
  void OnAudio(const machine::AudioBlock& block) override { memory.OnAudio(block); }
  bool OnStdout(const uint8_t* bytes, size_t count) override {
    return memory.OnStdout(bytes, count);
  }
  void OnPortAccess(const machine::PortAccess& access) override {
    const bool playing = Playing();
    if (!playing && wasPlaying && stopTime == 0) stopTime = access.time;
    wasPlaying = playing;
    if (playing && crashTime == 0 && crash != 0) {
      for (const ChannelState& channel : channels) {
        if (channel.instrument == crash) crashTime = access.time;
      }
    }
  }

  host::MemoryHost memory;
  std::vector<std::array<uint8_t, 768>> scenePalettes;
  bool wasPlaying = false;
  machine::VirtualTime stopTime = 0;
  machine::VirtualTime entranceTime = 0;
  machine::VirtualTime crashTime = 0;
  const int crash = SongInstrument("crash");

 private:
  static bool Playing() {
    const InterruptHandler timer = machine::Current().Vector(0x08);
    return timer == &PlayerTimerHandler || timer == &TickHookHandler;
  }
};

class SceneRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    probe = new SceneProbe;
    machine::MachineConfig config = DefaultTestConfig();
    config.tracePorts = true;
    exitCode = host::RunPresentation(config, *probe).exitCode;
  }
  static void TearDownTestSuite() {
    delete probe;
    probe = nullptr;
  }

  static SceneProbe* probe;
  static int exitCode;
};

SceneProbe* SceneRun::probe = nullptr;
int SceneRun::exitCode = -1;

// The random flashes change entries 1..31; stars and fireflies twinkle there,
// and the moon keeps its light.
TEST_F(SceneRun, TheMoonShinesSteadilyWhileTheSmallLightsTwinkle) {
  ASSERT_EQ(exitCode, 0);
  const RampEntries moon = SceneRamp("moon");
  ASSERT_GT(moon.count, 0);
  const std::vector<std::array<uint8_t, 768>>& palettes = probe->scenePalettes;
  ASSERT_GT(palettes.size(), 1000u);
  int twinkles = 0;
  for (size_t i = 1; i < palettes.size(); ++i) {
    for (int entry = moon.first; entry < moon.first + moon.count; ++entry) {
      for (int c = 0; c < 3; ++c) {
        const size_t at = static_cast<size_t>(entry * 3 + c);
        ASSERT_EQ(palettes[i][at], palettes[0][at]) << "moon entry " << entry << ", frame " << i;
      }
    }
    twinkles += std::memcmp(palettes[i].data() + 3, palettes[i - 1].data() + 3, 31 * 3) != 0;
  }
  EXPECT_GT(twinkles, 20) << "the flashes still reach the small lights";
}

// The last chord has died away before the player stops, so the stop cuts
// nothing; the song is as loud as before and never clips.
TEST_F(SceneRun, TheSongHasDiedAwayWhenThePlayerStops) {
  ASSERT_EQ(exitCode, 0);
  ASSERT_GT(probe->stopTime, 0u);
  const std::vector<int16_t>& audio = probe->memory.Audio();
  const uint32_t rate = probe->memory.AudioRateHz();
  ASSERT_GT(rate, 0u);
  const machine::VirtualTime first = probe->memory.AudioFirstFrameTime();
  ASSERT_GT(probe->stopTime, first + machine::kNanosecondsPerSecond);
  const size_t stopFrame = static_cast<size_t>((probe->stopTime - first) * rate / machine::kNanosecondsPerSecond);
  const size_t tailFrames = rate / 10;
  ASSERT_LE(stopFrame * 2, audio.size());
  int tailPeak = 0, songPeak = 0;
  for (size_t i = 0; i < stopFrame * 2; ++i) {
    const int level = std::abs(int(audio[i]));
    songPeak = std::max(songPeak, level);
    if (i >= (stopFrame - tailFrames) * 2) tailPeak = std::max(tailPeak, level);
  }
  auto dbfs = [](int level) { return 20 * std::log10(std::max(level, 1) / 32768.0); };
  EXPECT_LT(dbfs(tailPeak), -40.0) << "the last 100 ms before the stop";
  EXPECT_GT(dbfs(songPeak), -6.0);
  EXPECT_LT(songPeak, 32767) << "clipped";
}

// The crash marks the moment the pair steps in front of the picture: the
// frame that first shows them may come up to a frame after the tick.
TEST_F(SceneRun, TheCrashLandsAsThePairStepsForward) {
  ASSERT_EQ(exitCode, 0);
  ASSERT_NE(probe->crash, 0) << "the song has an instrument named crash";
  ASSERT_GT(probe->entranceTime, 0u);
  ASSERT_GT(probe->crashTime, 0u) << "the crash is played";
  const double apartMs =
      (static_cast<double>(probe->crashTime) - static_cast<double>(probe->entranceTime)) * 1e-6;
  const double frameMs = 359200.0 / 25175000.0 * 1e3;
  EXPECT_LT(std::fabs(apartMs), 50.0 - frameMs);
}

// How the song sits in the mix while the scene runs (10 s to 36 s of the
// run): both sides alike, near the loudness that video sites normalise to,
// headroom for the peaks between samples, and the bass where small speakers
// play it.
TEST_F(SceneRun, TheMixIsBalancedLoudAndLeavesHeadroom) {
  ASSERT_EQ(exitCode, 0);
  const std::vector<int16_t>& audio = probe->memory.Audio();
  const uint32_t rate = probe->memory.AudioRateHz();
  ASSERT_GT(rate, 0u);
  const machine::VirtualTime first = probe->memory.AudioFirstFrameTime();
  auto frameAt = [&](int seconds) {
    return static_cast<size_t>((machine::kNanosecondsPerSecond * static_cast<uint64_t>(seconds) - first) * rate /
                               machine::kNanosecondsPerSecond);
  };
  ASSERT_GT(audio.size() / 2, frameAt(36));
  const StereoSpan scene{audio, rate, frameAt(10), frameAt(36)};
  EXPECT_NEAR(SideLevelDb(scene, 0), SideLevelDb(scene, 1), 0.5) << "left and right";
  // Clearly stronger: the bands' edges overlap around 60 Hz, and a bass line
  // that sits at 40-65 Hz measures about even.
  EXPECT_GT(BandLevelDb(scene, 60, 250), BandLevelDb(scene, 20, 60) + 3) << "the bass is heard above 60 Hz";

  const StereoSpan run{audio, rate};
  const double loudness = IntegratedLoudness(run);
  EXPECT_GE(loudness, -15.0);
  EXPECT_LE(loudness, -13.0);
  EXPECT_LT(SamplePeakDb(run), -2.0) << "a dB below the true peak's limit of -1 dBFS";
}

}  // namespace
}  // namespace test
