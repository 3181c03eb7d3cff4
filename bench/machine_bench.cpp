// How fast the emulated PC runs: virtual seconds per wall second for the
// presentation's busiest pattern, a retrace wait (polling 0x3DA, one port
// access per microsecond of virtual time) and a 64000-byte frame moved to
// the Screen per retrace, with the BIOS timer ticking; and the cost of one
// text mode frame, drawn at every retrace in mode 03h.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/memory/memory_host.h"
#include "platform/block_memory.h"
#include "platform/bios.h"
#include "platform/machine/machine.h"
#include "platform/machine/vga_font.h"
#include "platform/machine/vga_text.h"
#include "platform/ports.h"
#include "platform/video.h"

namespace {

class NullHost final : public machine::HostSink {};

void WaitRetrace() {
  InPortByteUntil(0x3DA, 0x08, 0x08);
  InPortByteUntil(0x3DA, 0x08, 0x00);
}

template <class Host>
void RetraceAndFrameCopy(benchmark::State& state) {
  Host host;
  machine::Machine pc(machine::MachineConfig{}, host);
  machine::CurrentMachine current(pc);
  BiosSetVideoMode(kVideoMode320x200x256);
  std::vector<uint8_t> frame(kScreenBytes, 7);
  const machine::VirtualTime start = pc.Now();
  for (auto _ : state) {
    WaitRetrace();
    BlockMove(ScreenMemory(), frame.data(), kScreenBytes);
    ++frame[0];
  }
  const double virtualSeconds = static_cast<double>(pc.Now() - start) / 1e9;
  state.counters["virtual_s_per_wall_s"] =
      benchmark::Counter(virtualSeconds, benchmark::Counter::kIsRate);
  state.counters["frames"] = static_cast<double>(state.iterations());
}

// The machine alone: the host does nothing with the frames.
void BM_RetraceAndFrameCopy_NullHost(benchmark::State& state) {
  RetraceAndFrameCopy<NullHost>(state);
}
// With the tests' in-memory host, which hashes every frame.
void BM_RetraceAndFrameCopy_MemoryHost(benchmark::State& state) {
  RetraceAndFrameCopy<host::MemoryHost>(state);
}

// A full page of text in changing colours, the cursor on: the work of one
// 720 x 400 frame.
void BM_TextFrame(benchmark::State& state) {
  std::vector<uint8_t> cells(machine::kTextPageBytes);
  for (size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = static_cast<uint8_t>('A' + i / 2 % 26);
    cells[i + 1] = static_cast<uint8_t>(0x07 + i / 160);
  }
  std::vector<uint8_t> pixels(machine::kTextPictureWidth * machine::kTextPictureHeight);
  const machine::VgaAttributeController attributes = machine::VgaAttributeController::Mode03();
  const machine::VgaTextCursor cursor = machine::VgaTextCursor::Mode03();
  uint64_t frame = 0;
  for (auto _ : state) {
    machine::DrawTextPicture(cells.data(), machine::vgaFont8x16, attributes, cursor, frame++, pixels.data());
    benchmark::DoNotOptimize(pixels.data());
  }
}

BENCHMARK(BM_TextFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RetraceAndFrameCopy_NullHost)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RetraceAndFrameCopy_MemoryHost)->Unit(benchmark::kMicrosecond);

}  // namespace
