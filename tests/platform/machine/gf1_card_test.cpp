#include "platform/machine/gf1_card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/ports.h"
#include "support/test_machine.h"

namespace machine {
namespace {

constexpr uint32_t kFullMemory = 1024 * 1024;
constexpr uint16_t kHalfGainVolume = 0xF000;  // level 0xF00: 256 x 2^15 / 2^24 = 0.5

// The exact due time of output sample n with the given voice count, rounded
// down: rendering until it renders samples 0 .. n - 1.
VirtualTime FrameTime(uint64_t n, uint32_t voices = 14) {
  return n * voices * kNanosecondsPerSecond / kGf1VoiceClockHz;
}

struct CaptureSink : HostSink {
  void OnAudio(const AudioBlock& block) override {
    blocks.push_back(block);
    if (block.samples != nullptr) {
      samples.insert(samples.end(), block.samples, block.samples + 2 * size_t{block.frames});
    }
  }
  int16_t Left(size_t frame) const { return samples[2 * frame]; }
  int16_t Right(size_t frame) const { return samples[2 * frame + 1]; }
  std::vector<AudioBlock> blocks;  // samples pointers are stale after the flush
  std::vector<int16_t> samples;
};

// Drives a bare card through its ports, one access a microsecond, as the
// driver would; the output is collected frame by frame from power-on.
class Gf1CardTest : public ::testing::Test {
 protected:
  explicit Gf1CardTest(uint32_t memoryBytes = kFullMemory) : card(memoryBytes) {}

  void Tick() { now += 1000; }
  void Out8(uint16_t offset, uint8_t value) {
    Tick();
    card.WriteByte(offset, value, now);
  }
  void Out16(uint16_t offset, uint16_t value) {
    Tick();
    if (card.TakesWordAt(offset)) {
      card.WriteWord(offset, value, now);
    } else {
      card.WriteByte(offset, static_cast<uint8_t>(value), now);
      card.WriteByte(static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8), now);
    }
  }
  uint8_t In8(uint16_t offset) {
    Tick();
    return card.ReadByte(offset, now);
  }
  void Set8(uint8_t reg, uint8_t value) {
    Out8(kGf1PortRegisterSelect, reg);
    Out8(kGf1PortDataHigh, value);
  }
  void Set16(uint8_t reg, uint16_t value) {
    Out8(kGf1PortRegisterSelect, reg);
    Out16(kGf1PortDataLow, value);
  }
  uint8_t Get8(uint8_t reg) {
    Out8(kGf1PortRegisterSelect, reg);
    return In8(kGf1PortDataHigh);
  }
  void LoadAddress(uint32_t address) {
    Set16(kGf1RegDramAddressLow, static_cast<uint16_t>(address));
    Set8(kGf1RegDramAddressHigh, static_cast<uint8_t>(address >> 16));
  }
  void Poke(uint32_t address, uint8_t value) {
    LoadAddress(address);
    Out8(kGf1PortDram, value);
  }
  uint8_t Peek(uint32_t address) {
    LoadAddress(address);
    return In8(kGf1PortDram);
  }
  void PokeSigned(uint32_t address, int value) { Poke(address, static_cast<uint8_t>(value)); }

  // Chip running with the DAC on and the line output on.
  void PowerUp() {
    Set8(kGf1RegReset, kGf1ResetRun | kGf1ResetDacEnable);
    Out8(kGf1PortMixControl, 0x01);
  }
  void SetAddress(uint8_t highReg, uint8_t lowReg, uint32_t fixed) {
    Set16(highReg, Gf1AddressHighWord(fixed));
    Set16(lowReg, Gf1AddressLowWord(fixed));
  }
  // Byte addresses; the voice starts at once.
  void StartVoice(uint8_t voice, uint8_t control, uint32_t start, uint32_t loopStart,
                  uint32_t end, uint16_t frequency, uint16_t volume, uint8_t pan) {
    Out8(kGf1PortVoiceSelect, voice);
    Set8(kGf1RegVoiceControl, kGf1ControlStop);
    Set16(kGf1RegVolume, volume);
    Set8(kGf1RegPan, pan);
    Set16(kGf1RegFrequency, frequency);
    SetAddress(kGf1RegAddressHigh, kGf1RegAddressLow, start << kGf1AddressFractionBits);
    SetAddress(kGf1RegStartHigh, kGf1RegStartLow, loopStart << kGf1AddressFractionBits);
    SetAddress(kGf1RegEndHigh, kGf1RegEndLow, end << kGf1AddressFractionBits);
    Set8(kGf1RegVoiceControl, control);
  }
  // A voice that rests, stopped, on a 20.9 address.
  void RestVoice(uint8_t voice, uint32_t fixed, uint16_t volume, uint8_t pan) {
    Out8(kGf1PortVoiceSelect, voice);
    Set8(kGf1RegVoiceControl, kGf1ControlStopped | kGf1ControlStop);
    SetAddress(kGf1RegAddressHigh, kGf1RegAddressLow, fixed);
    Set16(kGf1RegVolume, volume);
    Set8(kGf1RegPan, pan);
  }
  // Output up to (not including) frame n since power-on.
  void RenderTo(uint64_t n, uint32_t voices = 14) {
    now = std::max(now, FrameTime(n, voices));
    card.RenderUntil(now);
    card.FlushOutput(sink);
  }
  // The frame that the next access will be the first to see.
  uint64_t NextFrame() {
    card.RenderUntil(now);
    return card.FramesRendered();
  }

  Gf1Card card;
  VirtualTime now = 0;
  CaptureSink sink;
};

class Gf1CardQuarterMegTest : public Gf1CardTest {
 protected:
  Gf1CardQuarterMegTest() : Gf1CardTest(256 * 1024) {}
};

// ---- Output timing ----------------------------------------------------------

TEST_F(Gf1CardTest, SampleCountFollowsTheActiveVoicesWithoutDrift) {
  struct Case {
    uint8_t activeVoices;
    uint32_t voices;
    uint32_t rateHz;
  };
  const Case cases[] = {{0xCD, 14, 44100}, {0xC0, 14, 44100}, {0xD3, 20, 30870}, {0xDF, 32, 19293}};
  for (const Case& c : cases) {
    Gf1Card fresh(kFullMemory);
    fresh.WriteByte(kGf1PortRegisterSelect, kGf1RegActiveVoices, 0);
    fresh.WriteByte(kGf1PortDataHigh, c.activeVoices, 0);
    EXPECT_EQ(fresh.ActiveVoices(), c.voices);
    EXPECT_EQ(fresh.OutputRateHz(), c.rateHz);
    // Many small steps give the same count as one long one: 617400 / voices
    // samples a second, on average exactly.
    for (VirtualTime t = 0; t <= kNanosecondsPerSecond; t += 7919) fresh.RenderUntil(t);
    fresh.RenderUntil(10 * kNanosecondsPerSecond);
    EXPECT_EQ(fresh.FramesRendered(), (10 * kGf1VoiceClockHz + c.voices - 1) / c.voices)
        << c.voices << " voices";
  }
}

TEST_F(Gf1CardTest, FramesAreRenderedOnlyOnceDueAndBlocksCarryTheirTime) {
  card.RenderUntil(FrameTime(3));
  EXPECT_EQ(card.FramesRendered(), 3u);
  card.RenderUntil(FrameTime(3) - 1);  // time never goes back, but an old time renders nothing
  EXPECT_EQ(card.FramesRendered(), 3u);
  card.RenderUntil(FrameTime(100));
  card.FlushOutput(sink);
  ASSERT_EQ(sink.blocks.size(), 1u);
  EXPECT_EQ(sink.blocks[0].firstFrame, 0u);
  EXPECT_EQ(sink.blocks[0].frames, 100u);
  EXPECT_EQ(sink.blocks[0].rateHz, 44100u);

  // A new voice count starts a block of its own at the next sample.
  now = FrameTime(100);
  Set8(kGf1RegActiveVoices, 0xDF);
  const uint64_t changeFrame = card.FramesRendered();
  const VirtualTime changeTime = card.NextFrameTime();
  now += 10 * kNanosecondsPerSecond / 1000;
  card.RenderUntil(now);
  card.FlushOutput(sink);
  ASSERT_EQ(sink.blocks.size(), 3u);
  EXPECT_EQ(sink.blocks[1].rateHz, 44100u);
  EXPECT_EQ(sink.blocks[2].rateHz, 19293u);
  EXPECT_EQ(sink.blocks[2].firstFrame, changeFrame);
  EXPECT_EQ(sink.blocks[2].firstFrameTime, changeTime);
  EXPECT_EQ(sink.blocks[1].firstFrame + sink.blocks[1].frames, changeFrame);
}

// ---- Memory -----------------------------------------------------------------

TEST_F(Gf1CardTest, MemoryByteRoundTripsAtTheAddressOfRegisters43And44) {
  Poke(0x12345, 0x5A);
  Poke(0xFFFFF, 0xA5);
  EXPECT_EQ(Peek(0x12345), 0x5A);
  EXPECT_EQ(Peek(0xFFFFF), 0xA5);
  EXPECT_EQ(card.PeekMemory(0x12345), 0x5A);
  // Only the low nibble of register 0x44 is decoded.
  Set16(kGf1RegDramAddressLow, 0x2345);
  Set8(kGf1RegDramAddressHigh, 0xF1);
  EXPECT_EQ(In8(kGf1PortDram), 0x5A);
  // No auto-increment: a second access is at the same byte.
  Out8(kGf1PortDram, 0x11);
  Out8(kGf1PortDram, 0x22);
  EXPECT_EQ(In8(kGf1PortDram), 0x22);
  EXPECT_EQ(card.PeekMemory(0x12346), 0x00);
}

TEST_F(Gf1CardTest, SixteenBitWriteToDataHighSplitsAcrossTheByteAbove) {
  // The sample upload's form of the high address bits: 3 on base+0x105, 0 on
  // base+0x106 (which the card ignores).
  Out8(kGf1PortRegisterSelect, kGf1RegDramAddressHigh);
  Out16(kGf1PortDataHigh, 0x0003);
  EXPECT_EQ(card.PeekRegister(0, kGf1RegDramAddressHigh), 0x03);
  EXPECT_FALSE(card.TakesWordAt(kGf1PortDataHigh));
  EXPECT_FALSE(card.TakesWordAt(kGf1PortDram));
  EXPECT_TRUE(card.TakesWordAt(kGf1PortDataLow));
}

TEST_F(Gf1CardQuarterMegTest, BytesAboveTheInstalledMemoryAreDroppedAndReadZero) {
  Poke(0x3FFFF, 0x77);
  Poke(0x40000, 0x77);
  Poke(0xFFFFF, 0x77);
  EXPECT_EQ(Peek(0x3FFFF), 0x77);
  EXPECT_EQ(Peek(0x40000), 0x00);
  EXPECT_EQ(Peek(0xFFFFF), 0x00);
  EXPECT_EQ(card.PeekMemory(0x40000), 0x00);
}

// ---- Registers --------------------------------------------------------------

TEST_F(Gf1CardTest, RegistersReadBackThroughTheirReadForms) {
  Out8(kGf1PortVoiceSelect, 5);
  Set16(kGf1RegFrequency, 0x1234);
  Set8(kGf1RegVoiceControl, 0x28);
  Set8(kGf1RegPan, 0x3C);  // the pan register holds four bits
  EXPECT_EQ(Get8(kGf1RegRead | kGf1RegVoiceControl), 0x28);
  EXPECT_EQ(Get8(kGf1RegRead | kGf1RegPan), 0x0C);
  Out8(kGf1PortRegisterSelect, kGf1RegRead | kGf1RegFrequency);
  Tick();
  EXPECT_EQ(card.ReadWord(kGf1PortDataLow, now), 0x1234);
  // A 16-bit register written a byte at a time takes its value with the
  // high byte.
  Out8(kGf1PortRegisterSelect, kGf1RegVolume);
  Out8(kGf1PortDataLow, 0xC0);
  EXPECT_EQ(card.PeekVoice(5).volume, 0);
  Out8(kGf1PortDataHigh, 0xDF);
  EXPECT_EQ(card.PeekVoice(5).volume, 0xDFC0);
  // Other voices are untouched.
  EXPECT_EQ(card.PeekVoice(4).frequency, 0);
  EXPECT_EQ(card.PeekVoice(4).control, kGf1ControlStopped | kGf1ControlStop);
}

TEST_F(Gf1CardTest, HoldingTheChipInResetClearsItsEnables) {
  EXPECT_EQ(card.PeekReset(), 0);  // power-on: held in reset
  Set8(kGf1RegReset, 0x07);
  EXPECT_EQ(card.PeekReset(), 0x07);
  Set8(kGf1RegReset, 0x06);
  EXPECT_EQ(card.PeekReset(), 0x00);
  Set8(kGf1RegReset, 0x03);
  EXPECT_EQ(Get8(kGf1RegReset), 0x03);
}

// ---- Voices -----------------------------------------------------------------

// Zero crossings of the left channel from negative to non-negative.
int RisingCrossings(const CaptureSink& sink, size_t from, size_t to) {
  int count = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if (sink.Left(i - 1) < 0 && sink.Left(i) >= 0) ++count;
  }
  return count;
}

TEST_F(Gf1CardTest, LoopedSamplePlaysAtThePitchOfItsFrequencyWord) {
  // One sine period of 32 bytes at 1000, looped, with the loop-start byte
  // copied behind the loop's end.
  constexpr uint32_t kStart = 1000;
  constexpr uint32_t kPeriod = 32;
  for (uint32_t i = 0; i <= kPeriod; ++i) {
    PokeSigned(kStart + i, static_cast<int>(std::lround(100 * std::sin(2 * std::numbers::pi * (i % kPeriod) / kPeriod))));
  }
  PowerUp();
  // Bytes a sample: frequency / 1024.
  const uint16_t frequencies[] = {97, 512, 1024, 1025, 1536, 3000, 7777};
  for (const uint16_t frequency : frequencies) {
    StartVoice(1, kGf1ControlLoop, kStart, kStart, kStart + kPeriod, frequency, 0xF000, 0);
    const uint64_t from = NextFrame();
    constexpr uint64_t kFrames = 44100;
    RenderTo(from + kFrames);
    const double expectedHz = 44100.0 * (frequency / 1024.0) / kPeriod;
    const int crossings = RisingCrossings(sink, from, from + kFrames);
    EXPECT_NEAR(crossings, expectedHz, 1.5) << "frequency word " << frequency;
  }
}

TEST_F(Gf1CardTest, EveryFrequencyWordStepsByItsOwnThousandTwentyFourthsOfAByte) {
  // After 1024 output samples a voice has moved by exactly its word in bytes,
  // odd words too (C-1's 97 among them); after one sample the address shows
  // the step to the register's 1/512 byte.
  PowerUp();
  const uint16_t frequencies[] = {1, 97, 1024, 1025, 7777, 65535};
  for (const uint16_t frequency : frequencies) {
    StartVoice(1, 0, 0, 0, 0xFFFFF, frequency, 0, 0);
    const uint64_t from = NextFrame();
    RenderTo(from + 1);
    EXPECT_EQ(card.PeekVoice(1).position, frequency / 2u) << "frequency word " << frequency;
    RenderTo(from + 1024);
    EXPECT_EQ(card.PeekVoice(1).position, uint32_t{frequency} << kGf1AddressFractionBits)
        << "frequency word " << frequency;
  }
}

TEST_F(Gf1CardTest, LoopCarriesTheOvershootPastItsEnd) {
  PowerUp();
  // Three bytes a sample through a loop of ten: 0 3 6 9 12->2 5 8 11->1.
  StartVoice(1, kGf1ControlLoop, 100, 100, 110, 3072, 0, 0);
  const uint64_t from = NextFrame();
  RenderTo(from + 4);
  EXPECT_EQ(card.PeekVoice(1).position, 102u << kGf1AddressFractionBits);
  RenderTo(from + 7);
  EXPECT_EQ(card.PeekVoice(1).position, 101u << kGf1AddressFractionBits);
  EXPECT_EQ(card.PeekVoice(1).control & (kGf1ControlStopped | kGf1ControlStop), 0);

  // A step longer than the whole loop lands inside it, modulo its length.
  StartVoice(2, kGf1ControlLoop, 200, 200, 204, 2 * 11 * 512, 0, 0);
  const uint64_t second = NextFrame();
  RenderTo(second + 1);
  EXPECT_EQ(card.PeekVoice(2).position, (200u + 11 % 4) << kGf1AddressFractionBits);
}

TEST_F(Gf1CardTest, OneShotStopsAtItsEndAndStillSoundsTheByteThere) {
  constexpr uint32_t kStart = 500;
  constexpr uint32_t kLength = 20;
  for (uint32_t i = 0; i < kLength; ++i) Poke(kStart + i, 40);
  Poke(kStart + kLength, 30);  // the byte the voice comes to rest on
  PowerUp();
  StartVoice(1, 0, kStart, kStart, kStart + kLength, 1024, kHalfGainVolume, 0);
  const uint64_t from = NextFrame();
  RenderTo(from + kLength - 1);
  EXPECT_EQ(card.PeekVoice(1).control & (kGf1ControlStopped | kGf1ControlStop), 0);
  RenderTo(from + kLength);
  EXPECT_EQ(card.PeekVoice(1).control & (kGf1ControlStopped | kGf1ControlStop),
            kGf1ControlStopped | kGf1ControlStop);
  EXPECT_EQ(Get8(kGf1RegRead | kGf1RegVoiceControl), 0x03);
  RenderTo(from + kLength + 50);
  EXPECT_EQ(card.PeekVoice(1).position, (kStart + kLength) << kGf1AddressFractionBits);
  for (uint64_t i = from; i < from + kLength; ++i) ASSERT_EQ(sink.Left(i), 40 * 128) << i;
  // Stopped, the voice keeps putting out the byte it rests on.
  for (uint64_t i = from + kLength; i < from + kLength + 50; ++i) ASSERT_EQ(sink.Left(i), 30 * 128) << i;
  // Only a volume of 0 silences it.
  Set16(kGf1RegVolume, 0);
  const uint64_t silent = NextFrame();
  RenderTo(silent + 10);
  for (uint64_t i = silent; i < silent + 10; ++i) ASSERT_EQ(sink.Left(i), 0);
}

TEST_F(Gf1CardTest, OneShotStartedPastItsEndStopsAtTheEndAfterOneSample) {
  PowerUp();
  StartVoice(1, 0, 300, 100, 200, 1024, 0, 0);
  RenderTo(NextFrame() + 1);
  EXPECT_EQ(card.PeekVoice(1).position, 200u << kGf1AddressFractionBits);
  EXPECT_NE(card.PeekVoice(1).control & kGf1ControlStopped, 0);
}

TEST_F(Gf1CardTest, InterpolationIsLinearBetweenTheByteAndTheNext) {
  Poke(2000, 0);
  Poke(2001, 64);
  Poke(2002, 64);
  PowerUp();
  // An eighth of a byte a sample, at gain 0.5 on the left only.
  StartVoice(1, 0, 2000, 2000, 2002, 128, kHalfGainVolume, 0);
  const uint64_t from = NextFrame();
  RenderTo(from + 9);
  for (int k = 0; k <= 8; ++k) {
    EXPECT_EQ(sink.Left(from + k), 1024 * k) << "eighth " << k;
    EXPECT_EQ(sink.Right(from + k), 0);
  }
  // The next byte of the last one is at address 0: fetches wrap at 20 bits.
  Poke(0xFFFFF, 0);
  Poke(0, 100);
  RestVoice(2, (0xFFFFFu << kGf1AddressFractionBits) | 256, kHalfGainVolume, 0);
  Out8(kGf1PortVoiceSelect, 1);
  Set16(kGf1RegVolume, 0);
  const uint64_t wrap = NextFrame();
  RenderTo(wrap + 1);
  EXPECT_EQ(sink.Left(wrap), 100 * 256 / 2 / 2);
}

// At the loop's last byte a looping voice interpolates toward the byte at its
// loop start, the one it plays next, and never toward the byte at its end
// address; a one-shot's last byte interpolates toward the byte at its end.
TEST_F(Gf1CardTest, TheLastByteOfALoopLeadsToTheLoopsStart) {
  const int8_t loop[] = {0, 32, 64, 32};
  for (uint32_t i = 0; i < 4; ++i) Poke(1000 + i, static_cast<uint8_t>(loop[i]));
  Poke(1004, static_cast<uint8_t>(-100));  // a sample byte behind the loop's end
  for (uint32_t i = 0; i < 4; ++i) Poke(2000 + i, static_cast<uint8_t>(loop[i]));
  Poke(2004, static_cast<uint8_t>(-100));
  PowerUp();
  // An eighth of a byte a sample, at gain 0.5 on the left only: twice round the loop.
  StartVoice(1, kGf1ControlLoop, 1000, 1000, 1004, 128, kHalfGainVolume, 0);
  const uint64_t from = NextFrame();
  RenderTo(from + 64);
  const auto output = [](int s0, int s1, int eighth) { return (s0 * 512 + (s1 - s0) * 64 * eighth) / 4; };
  for (int k = 0; k < 64; ++k) {
    const int byte = (k / 8) % 4;
    ASSERT_EQ(sink.Left(from + k), output(loop[byte], loop[(byte + 1) % 4], k % 8)) << "sample " << k;
  }
  EXPECT_EQ(card.PeekVoice(1).position, 1000u << kGf1AddressFractionBits) << "the loop is four bytes long";

  Out8(kGf1PortVoiceSelect, 1);
  Set16(kGf1RegVolume, 0);
  StartVoice(2, 0, 2000, 2000, 2004, 128, kHalfGainVolume, 0);
  const uint64_t oneShot = NextFrame();
  RenderTo(oneShot + 32);
  for (int k = 24; k < 32; ++k) EXPECT_EQ(sink.Left(oneShot + k), output(32, -100, k % 8)) << "sample " << k;
}

TEST_F(Gf1CardTest, VolumeWordGivesTheChipsGain) {
  Poke(3000, 100);
  PowerUp();
  // Byte 100 is 25600 in 16 bits; pan 0 puts it all on the left.
  struct Case {
    uint16_t volume;
    int16_t left;
  };
  const Case cases[] = {
      {57280, 6350},   // 0xDFC: (256 + 0xFC) x 2^13 / 2^24 = 0.248046875
      {0xF000, 12800},  // 256 x 2^15 / 2^24
      {0xE000, 6400},   // 256 steps lower: half
      {0xD000, 3200},
      {0xFFF0, 25550},  // 511 x 2^15 / 2^24 x 25600 = 25550.0
      {0x000F, 0},      // level 0 is silent; bits 0..3 are not part of it
  };
  for (const Case& c : cases) {
    RestVoice(1, 3000u << kGf1AddressFractionBits, c.volume, 0);
    const uint64_t from = NextFrame();
    RenderTo(from + 2);
    EXPECT_EQ(sink.Left(from), c.left) << "volume " << c.volume;
    EXPECT_EQ(sink.Right(from), 0);
  }
}

TEST_F(Gf1CardTest, PanAttenuatesInTheLogDomain) {
  const Gf1Tables& tables = SharedGf1Tables();
  EXPECT_EQ(tables.panAttenuation[0], 0);
  EXPECT_EQ(tables.panAttenuation[1], 13);
  EXPECT_EQ(tables.panAttenuation[7], 116);
  EXPECT_EQ(tables.panAttenuation[8], 141);
  EXPECT_EQ(tables.panAttenuation[14], 500);
  EXPECT_EQ(tables.panAttenuation[15], 4095);
  EXPECT_EQ(tables.gain[0], 0);
  EXPECT_EQ(tables.gain[1], 257);
  EXPECT_EQ(tables.gain[0xDFC], (256 + 0xFC) << 13);

  Poke(3000, 100);
  PowerUp();
  struct Case {
    uint8_t pan;
    int16_t left;
    int16_t right;
  };
  // Level 0xF00 less T[p] on the left and T[15 - p] on the right, each in the
  // chip's gain: (256 + m) x 2^e / 2^24 x 25600.
  auto expected = [](int level) {
    return level <= 0 ? 0
                      : static_cast<int>(std::lround(25600.0 * ((256 + (level & 255)) << (level >> 8)) /
                                                     16777216.0));
  };
  const Case cases[] = {
      {0, 12800, 0},
      {15, 0, 12800},
      {7, static_cast<int16_t>(expected(0xF00 - 116)), static_cast<int16_t>(expected(0xF00 - 141))},
      {8, static_cast<int16_t>(expected(0xF00 - 141)), static_cast<int16_t>(expected(0xF00 - 116))},
      {3, static_cast<int16_t>(expected(0xF00 - 41)), static_cast<int16_t>(expected(0xF00 - 297))},
  };
  for (const Case& c : cases) {
    RestVoice(1, 3000u << kGf1AddressFractionBits, kHalfGainVolume, c.pan);
    const uint64_t from = NextFrame();
    RenderTo(from + 1);
    EXPECT_EQ(sink.Left(from), c.left) << "pan " << int{c.pan};
    EXPECT_EQ(sink.Right(from), c.right) << "pan " << int{c.pan};
  }
  // No exact centre: 7 leans left, 8 right.
  EXPECT_GT(expected(0xF00 - 116), expected(0xF00 - 141));
}

TEST_F(Gf1CardTest, VoicesSumWithSaturation) {
  Poke(10, 127);
  Poke(11, static_cast<uint8_t>(-128));
  PowerUp();
  for (uint8_t v = 1; v <= 3; ++v) RestVoice(v, 10u << kGf1AddressFractionBits, 0xFFF0, 0);
  for (uint8_t v = 4; v <= 6; ++v) RestVoice(v, 11u << kGf1AddressFractionBits, 0xFFF0, 15);
  const uint64_t from = NextFrame();
  RenderTo(from + 1);
  EXPECT_EQ(sink.Left(from), 32767);
  EXPECT_EQ(sink.Right(from), -32768);
}

// The mixed sums (values x 2^25) as 16-bit samples, by integer arithmetic:
// to nearest, a half up, then saturated.
int16_t RoundedSample(int64_t sum) {
  const int64_t sample = (sum + (int64_t{1} << 24)) >> 25;
  return static_cast<int16_t>(std::clamp<int64_t>(sample, INT16_MIN, INT16_MAX));
}

// The sample a voice puts out at its address: the byte there and the next,
// linearly, x 512; a looping voice's last loop byte and the byte at its
// loop start.
int64_t VoiceValue(const Gf1Card& card, const Gf1Voice& voice) {
  const uint32_t byte = voice.position >> kGf1AddressFractionBits;
  const bool wraps = (voice.control & kGf1ControlLoop) != 0 && Gf1VoiceRunning(voice) &&
                     byte + 1 == (voice.loopEnd + kGf1AddressFractionMask) >> kGf1AddressFractionBits;
  const int64_t s0 = static_cast<int8_t>(card.PeekMemory(byte));
  const int64_t s1 = static_cast<int8_t>(card.PeekMemory(wraps ? voice.loopStart >> kGf1AddressFractionBits : byte + 1));
  return s0 * 512 + (s1 - s0) * (voice.position & kGf1AddressFractionMask);
}

// Every mixing loop, and both ways of putting the sums out (vector code for
// pairs of samples, plain code for a single one), give the samples that
// integer arithmetic gives from the voices' addresses and gains. At gain 0.5
// (volume 0xF000) a quarter of the interpolated values end on an exact half
// of the output's step, of either sign; the other volumes and pans leave
// every other remainder, and two loud voices on the right saturate it.
TEST_F(Gf1CardTest, EveryMixingPathRoundsAndSaturatesAlike) {
  uint32_t seed = 7;
  for (uint32_t i = 0; i < 8192; ++i) {
    seed = seed * 1103515245u + 12345u;
    Poke(i, static_cast<uint8_t>(seed >> 24));
  }
  PowerUp();
  StartVoice(1, kGf1ControlLoop, 100, 100, 3100, 1001, 0xF000, 0);
  StartVoice(2, kGf1ControlLoop, 4000, 4000, 7000, 2047, 0xF000, 15);
  StartVoice(3, kGf1ControlLoop, 0, 0, 8000, 777, 0xE9B0, 7);
  StartVoice(5, kGf1ControlLoop, 500, 500, 7500, 1536, 0xFFF0, 15);
  StartVoice(6, kGf1ControlLoop, 800, 800, 7900, 3333, 0xFFF0, 15);
  RestVoice(4, (5000u << kGf1AddressFractionBits) | 0x0AB, 0xF000, 0);
  RenderTo(NextFrame());
  const Gf1Card start = card;
  const uint64_t from = start.FramesRendered();
  constexpr uint32_t kBlocks[] = {1, 3, 17, 260, 701, 1018};
  constexpr uint32_t kFrames = 2000;

  for (const Gf1MixCode code : {Gf1MixCode::kPlain, Gf1MixCode::kSse2, Gf1MixCode::kAvx2}) {
    if (!Gf1MixCodeAvailable(code)) continue;
    SCOPED_TRACE(testing::Message() << "mixing code " << static_cast<int>(code));
    UseGf1MixCode(code);
    Gf1Card single = start;
    Gf1Card blocks = start;
    CaptureSink singleOut, blocksOut;
    std::vector<int16_t> want;
    int halvesUp = 0, halvesDown = 0, saturated = 0;
    for (uint64_t k = 0; k < kFrames; ++k) {
      int64_t left = 0, right = 0;
      for (uint32_t v = 0; v < single.ActiveVoices(); ++v) {
        const Gf1Voice& voice = single.PeekVoice(static_cast<uint8_t>(v));
        const int64_t value = VoiceValue(single, voice);
        left += value * voice.gainLeft;
        right += value * voice.gainRight;
      }
      const int64_t half = int64_t{1} << 24;
      if ((left & ((half << 1) - 1)) == half) ++(left > 0 ? halvesUp : halvesDown);
      if (std::abs((right + half) >> 25) > INT16_MAX) ++saturated;
      want.push_back(RoundedSample(left));
      want.push_back(RoundedSample(right));
      // One sample a render: the plain code puts it out.
      single.RenderUntil(FrameTime(from + k + 1));
      single.FlushOutput(singleOut);
    }
    uint64_t done = from;
    for (const uint32_t frames : kBlocks) {
      done += frames;
      blocks.RenderUntil(FrameTime(done));
      blocks.FlushOutput(blocksOut);
    }
    ASSERT_EQ(done, from + kFrames);
    ASSERT_GT(halvesUp, 0);
    ASSERT_GT(halvesDown, 0);
    ASSERT_GT(saturated, 0);
    for (const auto& [how, got] : {std::pair{"a sample a render", &singleOut.samples},
                                   std::pair{"in blocks", &blocksOut.samples}}) {
      ASSERT_EQ(got->size(), want.size()) << how;
      const auto [differs, wanted] = std::mismatch(got->begin(), got->end(), want.begin());
      if (differs == got->end()) continue;
      const auto at = differs - got->begin();
      ADD_FAILURE() << how << ": frame " << at / 2 << (at % 2 == 0 ? " left " : " right ") << *differs
                    << ", not " << *wanted;
    }
  }
  UseGf1MixCode(BestGf1MixCode());
}

// A host that does not listen gets the blocks' frames without samples, and
// the voices end where they end when heard: one looping, one running out.
TEST_F(Gf1CardTest, UnheardOutputStepsTheVoicesAlike) {
  for (uint32_t i = 0; i < 4000; ++i) PokeSigned(i, static_cast<int>(i * 37 % 251) - 125);
  PowerUp();
  StartVoice(1, kGf1ControlLoop, 100, 300, 3000, 1717, 0xE000, 3);
  StartVoice(2, 0, 0, 0, 2500, 5003, 0xD000, 12);
  Gf1Card heard = card;
  card.SetHeard(false);
  CaptureSink heardSink;
  for (const uint64_t n : {1000u, 1001u, 3000u, 9000u}) {
    RenderTo(n);
    heard.RenderUntil(now);
    heard.FlushOutput(heardSink);
  }
  EXPECT_TRUE(sink.samples.empty());
  ASSERT_EQ(sink.blocks.size(), heardSink.blocks.size());
  for (size_t i = 0; i < sink.blocks.size(); ++i) {
    EXPECT_EQ(sink.blocks[i].samples, nullptr);
    EXPECT_EQ(sink.blocks[i].frames, heardSink.blocks[i].frames);
    EXPECT_EQ(sink.blocks[i].firstFrameTime, heardSink.blocks[i].firstFrameTime);
  }
  EXPECT_EQ(heardSink.samples.size(), 2 * (uint64_t{9000} - heardSink.blocks.front().firstFrame));
  for (const uint8_t voice : {uint8_t{1}, uint8_t{2}}) {
    for (const uint8_t reg : {kGf1RegVoiceControl, kGf1RegAddressHigh, kGf1RegAddressLow}) {
      EXPECT_EQ(card.PeekRegister(voice, reg), heard.PeekRegister(voice, reg)) << int{voice} << " " << int{reg};
    }
    EXPECT_EQ(card.PeekVoice(voice).positionLowBit, heard.PeekVoice(voice).positionLowBit);
  }
  EXPECT_NE(card.PeekVoice(2).control & kGf1ControlStopped, 0);
}

// A muted voice is left out of the sum but steps on: the output is the
// other voice's alone while it is muted, and the two together again, as if
// never muted, once it is not.
TEST_F(Gf1CardTest, AMutedVoiceStepsOnOutOfTheSum) {
  const auto setUp = [&](bool secondVoice, uint32_t muted) {
    card.Reset();
    card.SetMutedVoices(muted);
    now = 0;
    sink = {};
    for (uint32_t i = 0; i < 4000; ++i) PokeSigned(i, static_cast<int>(i * 37 % 251) - 125);
    PowerUp();
    StartVoice(1, kGf1ControlLoop, 100, 300, 3000, 1717, 0xE000, 3);
    if (secondVoice) StartVoice(2, kGf1ControlLoop, 0, 0, 2500, 5003, 0xD000, 12);
  };
  setUp(false, 0);
  RenderTo(3000);
  const std::vector<int16_t> alone = sink.samples;
  setUp(true, 0);
  RenderTo(3000);
  const std::vector<int16_t> both = sink.samples;
  sink.samples.clear();
  RenderTo(6000);
  const std::vector<int16_t> bothLater = sink.samples;

  setUp(true, 1u << 2);
  EXPECT_EQ(card.MutedVoices(), 1u << 2);
  RenderTo(3000);
  EXPECT_EQ(sink.samples, alone);
  EXPECT_NE(sink.samples, both);
  card.SetMutedVoices(0);
  sink.samples.clear();
  RenderTo(6000);
  EXPECT_EQ(sink.samples, bothLater);
}

TEST_F(Gf1CardTest, OutputNeedsTheRunningChipItsDacAndTheLineOutput) {
  Poke(3000, 100);
  struct Case {
    const char* what;
    uint8_t reset;
    uint8_t mixControl;
    bool sounds;
    bool steps;  // a running voice moves on
  };
  const Case cases[] = {
      {"running, DAC, line out", 0x03, 0x01, true, true},
      {"running, DAC, line out, irq", 0x07, 0x00, true, true},
      {"no DAC", 0x01, 0x01, false, true},
      {"line output off", 0x03, 0x03, false, true},
      {"held in reset", 0x00, 0x01, false, false},
  };
  for (const Case& c : cases) {
    PowerUp();
    RestVoice(1, 3000u << kGf1AddressFractionBits, kHalfGainVolume, 0);
    StartVoice(2, kGf1ControlLoop, 5000, 5000, 6000, 1024, 0, 0);
    Set8(kGf1RegReset, c.reset);
    Out8(kGf1PortMixControl, c.mixControl);
    const uint64_t from = NextFrame();
    const uint32_t before = card.PeekVoice(2).position;
    RenderTo(from + 10);
    for (uint64_t i = from; i < from + 10; ++i) {
      ASSERT_EQ(sink.Left(i), c.sounds ? 12800 : 0) << c.what;
    }
    EXPECT_EQ(card.PeekVoice(2).position != before, c.steps) << c.what;
    EXPECT_EQ(card.FramesRendered(), from + 10) << c.what;  // the stream keeps its timing
  }
}

TEST_F(Gf1CardTest, RegisterWritesLandOnTheExactOutputSample) {
  Poke(3000, 100);
  PowerUp();
  RestVoice(1, 3000u << kGf1AddressFractionBits, kHalfGainVolume, 0);
  RenderTo(1000);
  // A write just after sample 1000 is due: sample 1000 has the old volume,
  // sample 1001 the new one.
  const VirtualTime due1000 = 1000 * 14 * kNanosecondsPerSecond / kGf1VoiceClockHz;
  now = due1000 + 1;
  card.WriteByte(kGf1PortRegisterSelect, kGf1RegVolume, now);
  card.WriteWord(kGf1PortDataLow, 0xE000, now);
  RenderTo(1003);
  EXPECT_EQ(sink.Left(999), 12800);
  EXPECT_EQ(sink.Left(1000), 12800);
  EXPECT_EQ(sink.Left(1001), 6400);
  EXPECT_EQ(sink.Left(1002), 6400);

  // The same for the pan and the current address, which moves the voice.
  Poke(3001, 50);
  now = FrameTime(1999);  // sample 1998 is out, 1999 not yet
  card.RenderUntil(now);
  ASSERT_EQ(card.FramesRendered(), 1999u);
  card.WriteByte(kGf1PortRegisterSelect, kGf1RegAddressLow, now);
  card.WriteWord(kGf1PortDataLow, Gf1AddressLowWord(3001u << kGf1AddressFractionBits), now);
  card.WriteByte(kGf1PortRegisterSelect, kGf1RegPan, now);
  card.WriteByte(kGf1PortDataHigh, 15, now);
  RenderTo(2001);
  EXPECT_EQ(sink.Left(1998), 6400);
  EXPECT_EQ(sink.Right(1998), 0);
  EXPECT_EQ(sink.Left(1999), 0);
  EXPECT_EQ(sink.Right(1999), 3200);
}

TEST_F(Gf1CardTest, ResetRestoresThePowerOnState) {
  Poke(77, 9);
  PowerUp();
  StartVoice(3, kGf1ControlLoop, 0, 0, 100, 1024, 0xF000, 4);
  RenderTo(500);
  card.Reset();
  EXPECT_EQ(card.PeekMemory(77), 0);
  EXPECT_EQ(card.PeekReset(), 0);
  EXPECT_EQ(card.PeekMixControl(), 0x03);
  EXPECT_EQ(card.ActiveVoices(), 14u);
  EXPECT_EQ(card.FramesRendered(), 0u);
  EXPECT_EQ(card.PeekVoice(3).control, kGf1ControlStopped | kGf1ControlStop);
  EXPECT_EQ(card.PeekVoice(3).volume, 0);
  EXPECT_EQ(card.PeekVoice(3).position, 0u);
}

// ---- In the machine ---------------------------------------------------------

TEST(Gf1CardInTheMachine, AnswersOnlyAtItsBaseWithTheConfiguredMemory) {
  MachineConfig config = test::DefaultTestConfig();
  config.gusBasePorts = {0x260};
  config.gusMemoryBytes = 512 * 1024;
  test::TestMachine t(config);
  ASSERT_NE(t.pc.Gf1(), nullptr);
  EXPECT_EQ(t.pc.Gf1()->MemoryBytes(), 512u * 1024);
  EXPECT_EQ(t.pc.Gf1(1), nullptr);

  // Register select at base + 0x103, the high address bits through the
  // upload's 16-bit write to base + 0x105, the byte at base + 0x107.
  OutPortByte(0x363, kGf1RegDramAddressLow);
  OutPortWord(0x364, 0x1234);
  OutPortByte(0x363, kGf1RegDramAddressHigh);
  OutPortWord(0x365, 0x0007);
  OutPortByte(0x367, 0x42);
  EXPECT_EQ(t.pc.Gf1()->PeekMemory(0x71234), 0x42);
  EXPECT_EQ(InPortByte(0x367), 0x42);
  OutPortByte(0x363, kGf1RegDramAddressHigh);
  OutPortByte(0x365, 0x08);  // 0x81234 lies above 512 KB
  OutPortByte(0x367, 0x42);
  EXPECT_EQ(InPortByte(0x367), 0x00);
  EXPECT_EQ(InPortByte(0x220 + 0x107), 0xFF);

  // The card's output reaches the host at the retraces, with its timing.
  t.pc.Idle(kNanosecondsPerSecond);
  EXPECT_EQ(t.host.AudioRateHz(), 44100u);
  EXPECT_EQ(t.host.AudioFirstFrame(), 0u);
  EXPECT_NEAR(static_cast<double>(t.host.Audio().size()) / 2, 44100.0, 44100.0 / 70 + 1);
}

TEST(Gf1CardInTheMachine, NoneConfiguredMeansNoCard) {
  MachineConfig config = test::DefaultTestConfig();
  config.gusBasePorts = {};
  test::TestMachine t(config);
  EXPECT_EQ(t.pc.Gf1(), nullptr);
  EXPECT_EQ(InPortByte(0x220 + 0x107), 0xFF);
  t.pc.Idle(kNanosecondsPerSecond / 10);
  EXPECT_TRUE(t.host.Audio().empty());
}

}  // namespace
}  // namespace machine
