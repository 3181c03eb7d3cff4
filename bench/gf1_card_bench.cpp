// Mixing speed of the emulated GF1: 14 voices, all playing looped samples at
// varied pitches, rendered straight through the card's audio source. The
// counter "xRealTime" is output samples per wall second over 44100.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/machine/gf1_card.h"

namespace {

using machine::Gf1Card;
using machine::VirtualTime;

struct NullSink : machine::HostSink {
  void OnAudio(const machine::AudioBlock& block) override { frames += block.frames; }
  uint64_t frames = 0;
};

void Set8(Gf1Card& card, uint8_t reg, uint8_t value) {
  card.WriteByte(machine::kGf1PortRegisterSelect, reg, 0);
  card.WriteByte(machine::kGf1PortDataHigh, value, 0);
}

void Set16(Gf1Card& card, uint8_t reg, uint16_t value) {
  card.WriteByte(machine::kGf1PortRegisterSelect, reg, 0);
  card.WriteWord(machine::kGf1PortDataLow, value, 0);
}

void SetAddress(Gf1Card& card, uint8_t highReg, uint8_t lowReg, uint32_t byteAddress) {
  const uint32_t fixed = byteAddress << machine::kGf1AddressFractionBits;
  Set16(card, highReg, machine::Gf1AddressHighWord(fixed));
  Set16(card, lowReg, machine::Gf1AddressLowWord(fixed));
}

void SetUpFourteenVoices(Gf1Card& card) {
  // A 4 KB noise-like sample per voice, each looped over its last 3 KB.
  uint32_t seed = 12345;
  for (uint32_t address = 0; address < 14 * 4096; ++address) {
    seed = seed * 1103515245u + 12345u;
    Set16(card, machine::kGf1RegDramAddressLow, static_cast<uint16_t>(address));
    Set8(card, machine::kGf1RegDramAddressHigh, static_cast<uint8_t>(address >> 16));
    card.WriteByte(machine::kGf1PortDram, static_cast<uint8_t>(seed >> 24), 0);
  }
  Set8(card, machine::kGf1RegReset, 0x07);
  card.WriteByte(machine::kGf1PortMixControl, 0x01, 0);
  for (uint8_t voice = 0; voice < 14; ++voice) {
    const uint32_t start = voice * 4096u;
    card.WriteByte(machine::kGf1PortVoiceSelect, voice, 0);
    Set16(card, machine::kGf1RegFrequency, static_cast<uint16_t>(300 + 431 * voice));
    Set16(card, machine::kGf1RegVolume, static_cast<uint16_t>(0xC000 + 0x200 * voice));
    Set8(card, machine::kGf1RegPan, voice);
    SetAddress(card, machine::kGf1RegAddressHigh, machine::kGf1RegAddressLow, start);
    SetAddress(card, machine::kGf1RegStartHigh, machine::kGf1RegStartLow, start + 1024);
    SetAddress(card, machine::kGf1RegEndHigh, machine::kGf1RegEndLow, start + 4095);
    Set8(card, machine::kGf1RegVoiceControl, machine::kGf1ControlLoop);
  }
}

// One iteration: a second of output, handed over at every retrace (70 Hz).
void BM_Gf1FourteenLoopedVoices(benchmark::State& state) {
  Gf1Card card(1024 * 1024);
  SetUpFourteenVoices(card);
  NullSink sink;
  VirtualTime now = 0;
  constexpr VirtualTime kRetraceNs = 14'268'000;
  for (auto _ : state) {
    for (int frame = 0; frame < 70; ++frame) {
      now += kRetraceNs;
      card.RenderUntil(now);
      card.FlushOutput(sink);
    }
  }
  state.counters["samplesPerSecond"] =
      benchmark::Counter(static_cast<double>(sink.frames), benchmark::Counter::kIsRate);
  state.counters["xRealTime"] =
      benchmark::Counter(static_cast<double>(sink.frames) / 44100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Gf1FourteenLoopedVoices)->Unit(benchmark::kMillisecond);

// The same with each of the mixing loops: 0 plain C++, 1 SSE2, 2 AVX2.
void BM_Gf1MixCode(benchmark::State& state) {
  const auto code = static_cast<machine::Gf1MixCode>(state.range(0));
  if (!machine::Gf1MixCodeAvailable(code)) {
    state.SkipWithError("not on this processor");
    return;
  }
  machine::UseGf1MixCode(code);
  BM_Gf1FourteenLoopedVoices(state);
  machine::UseGf1MixCode(machine::BestGf1MixCode());
}
BENCHMARK(BM_Gf1MixCode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
