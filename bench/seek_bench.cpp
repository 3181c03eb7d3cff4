// How long a seek takes on its own: a fresh run of the presentation from
// power-on, unseen and unheard, up to the last retrace at or before the
// moment, and the moment's frame drawn and handed to a host that ends the
// run there (as the window's first frame after a seek). 5 s is the title,
// 25 s the scene's fifth stage, 45 s the credits' linger; the window adds
// the stop of the old run and the present (bench/seek_latency.sh).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "host/core/seek.h"
#include "platform/machine/machine.h"

namespace {

class FirstFrameEnds final : public machine::HostSink {
 public:
  void OnFrame(const machine::VgaFrame& frame) override {
    shown = frame.pixels != nullptr;
    ++frames;
  }
  bool StopRequested() override { return frames > 0; }
  uint64_t frames = 0;
  bool shown = false;
};

void BM_Seek(benchmark::State& state) {
  machine::MachineConfig config;
  config.startTime = {12, 0, 0, 0};
  const auto target = static_cast<machine::VirtualTime>(state.range(0)) * machine::kNanosecondsPerSecond;
  for (auto _ : state) {
    FirstFrameEnds host;
    host::RunPresentationFrom(config, host, target, 5 * machine::kNanosecondsPerSecond);
    if (!host.shown) state.SkipWithError("the moment's frame was not drawn");
  }
}
BENCHMARK(BM_Seek)->Arg(5)->Arg(25)->Arg(45)->Unit(benchmark::kMillisecond)->Repetitions(11)->ReportAggregatesOnly();

}  // namespace
