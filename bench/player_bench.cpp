// Cost of the playback engine: one song tick with eight busy channels, on the
// emulated PC (the port accesses go through the machine and the card renders
// its output up to every register write, as in a real run); and a whole
// headless run of the presentation, in wall time against its virtual length.
#include <benchmark/benchmark.h>

#include <chrono>

#include <cstdint>
#include <cstring>

#include "gus/gf1.h"
#include "gus/sample_memory.h"
#include "host/core/runner.h"
#include "modload/loader.h"
#include "modload/module_header.h"
#include "modload/pattern_conversion.h"
#include "player/player_clock.h"
#include "player/player_state.h"
#include "player/sequencer.h"
#include "support/sound_side.h"
#include "support/test_machine.h"

namespace {

// Every row starts a note on every channel, with an effect that works on
// every tick (arpeggio, vibrato, portamento with volume slide, slides,
// retrigger), so each tick has all eight channels busy.
void FillBusyPattern(Pattern& pattern) {
  static const uint8_t kEffects[8][2] = {{0x0, 0x47}, {0x4, 0x8F}, {0x5, 0x21}, {0x6, 0x12},
                                         {0x1, 0x02}, {0x2, 0x02}, {0xE, 0x92}, {0xA, 0x11}};
  for (int row = 0; row < kPatternRows; ++row) {
    for (int c = 0; c < kPatternChannels; ++c) {
      const uint8_t note = static_cast<uint8_t>(1 + (row * 5 + c * 7) % 36);
      pattern.cells[row][c] = {periodTable[0][note - 1], note, static_cast<uint8_t>(1 + c % 4),
                               kEffects[c][0], kEffects[c][1]};
    }
  }
}

void BM_PlayerTickEightChannels(benchmark::State& state) {
  test::TestMachine machine;
  test::BringUpSoundSide();
  static Pattern pattern;
  FillBusyPattern(pattern);
  patterns[0] = &pattern;
  for (uint8_t n = 1; n <= 4; ++n) {
    instruments[n] = {};
    instruments[n].length = 8000;
    instruments[n].loopStart = 1000;
    instruments[n].loopEnd = n % 2 == 0 ? 7000 : 0;
    instruments[n].volume = 48;
    sampleAddresses[n] = 0x1000 * n;
  }
  channelCount = 8;
  songLength = 1;
  patternCount = 1;
  masterVolume = 16;
  StartPlayback();
  StopPlayback();
  speed = static_cast<uint8_t>(state.range(0));
  const machine::VirtualTime start = machine.pc.Now();
  for (auto _ : state) {
    PlayerTick();
  }
  // The tick's own length on the emulated PC (its port accesses), to set
  // against the 20 ms between ticks at the start tempo.
  state.counters["virtualUsPerTick"] = benchmark::Counter(
      static_cast<double>(machine.pc.Now() - start) / 1000.0 / static_cast<double>(state.iterations()));
  patterns[0] = nullptr;
  state.SetLabel(speed == 1 ? "a row on every tick" : "a row every 6 ticks");
}
BENCHMARK(BM_PlayerTickEightChannels)->Arg(1)->Arg(6);

// A host that keeps nothing but the time of the last frame, as --headless.
class LastFrameSink final : public machine::HostSink {
 public:
  bool HearsAudio() const override { return false; }
  bool SeesPictures() const override { return false; }
  void OnFrame(const machine::VgaFrame& frame) override { lastFrameTime = frame.time; }
  machine::VirtualTime lastFrameTime = 0;
};

void BM_WholeRunHeadless(benchmark::State& state) {
  double virtualSeconds = 0;
  double wallSeconds = 0;
  for (auto _ : state) {
    LastFrameSink sink;
    const auto start = std::chrono::steady_clock::now();
    const machine::RunResult result = host::RunPresentation(test::DefaultTestConfig(), sink);
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(result.exitCode);
    virtualSeconds += static_cast<double>(sink.lastFrameTime) / 1e9;
  }
  state.counters["virtualSeconds"] = virtualSeconds / static_cast<double>(state.iterations());
  state.counters["xRealTime"] = virtualSeconds / wallSeconds;
}
BENCHMARK(BM_WholeRunHeadless)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
