/*
 * Checks the driver's voice routines against a simulated PC by comparing the exact port accesses
 * they make with hand-written sequences, then reading back what the card holds. Calls go through
 * the driver to the machine's ports, and the machine reports each access to a host object that
 * records the access and the interrupt flag together. The fixture detects and initialises the card
 * before a test starts and then empties the records, so that a test sees just its own calls. The
 * last test goes further and listens to the audio the machine produces.
 */
#include "gus/voice.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gus/gf1.h"
#include "gus/gus_trace.h"
#include "host/memory/memory_host.h"
#include "platform/cpu.h"
#include "platform/machine/gf1_card.h"
#include "platform/machine/machine.h"
#include "platform/ports.h"
#include "support/test_machine.h"

namespace {

using gustest::Expected;
using gustest::FromTrace;

constexpr uint16_t kBase = 0x220;

// The high word is the address shifted right by 7 and kept to 13 bits, the low word its bottom 7
// bits shifted left by 9. For 0x12345 that gives 0x0246 and 0x45 << 9 = 0x8A00. 0x100000 needs bit
// 20, which does not fit, so it wraps to zero.
TEST(GusAddressWords, SplitBitsSevenToNineteenAndZeroToSix) {
  struct Case {
    int32_t address;
    uint16_t high;
    uint16_t low;
  };
  const Case cases[] = {
      {18, 0x0000, 0x2400},      {0x12345, 0x0246, 0x8A00},  {0x3FFFF, 0x07FF, 0xFE00},
      {0x40000, 0x0800, 0x0000}, {0xFFFFF, 0x1FFF, 0xFE00},  {0x100000, 0x0000, 0x0000},
      {-1, 0x1FFF, 0xFE00},  // a logical shift: bits 20 and above are lost
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GusAddressHigh(c.address), c.high) << std::hex << c.address;
    EXPECT_EQ(GusAddressLow(c.address), c.low) << std::hex << c.address;
  }
}

// The host of these tests also notes, at each port access, whether
// interrupts were enabled.
struct FlagHost : machine::HostSink {
  void OnAudio(const machine::AudioBlock& block) override { memory.OnAudio(block); }
  void OnPortAccess(const machine::PortAccess& access) override {
    memory.OnPortAccess(access);
    // Sampled inside the access itself, since the flag may have changed again by the time the
    // driver routine returns.
    flagAtAccess.push_back(InterruptsEnabled());
  }
  const std::vector<machine::PortAccess>& Trace() const { return memory.Trace(); }
  void ClearTrace() { memory.ClearTrace(); }
  const std::vector<int16_t>& Audio() const { return memory.Audio(); }
  uint32_t AudioRateHz() const { return memory.AudioRateHz(); }

  host::MemoryHost memory;
  std::vector<bool> flagAtAccess;
};

class VoiceTest : public ::testing::Test {
 protected:
  static machine::MachineConfig Config() {
    machine::MachineConfig config = test::DefaultTestConfig();
    config.tracePorts = true;
    return config;
  }

  // The members are built in declaration order: the machine needs the host, and the
  // current-machine object needs the machine. Reordering the declarations would hand out unbuilt
  // objects.
  VoiceTest() : pc(Config(), host), current(pc) {}

  void SetUp() override {
    ResetGf1Data();
    GusDetect();
    GusInit();
    // Detection and initialisation touch the ports too; left in the trace, their accesses would
    // break the exact comparisons.
    Clear();
  }
  // Both records are emptied together, so entry k of the flags belongs to access k of the trace.
  void Clear() {
    host.ClearTrace();
    host.flagAtAccess.clear();
  }
  machine::Gf1Card& Card() { return *pc.Gf1(); }

  FlagHost host;
  machine::Machine pc;
  machine::CurrentMachine current;
};

// The comparison is exact in order, width and count, so even the repeated voice select of the
// position case must appear twice.
TEST_F(VoiceTest, EachOperationWritesItsRegistersInOrder) {
  struct Case {
    std::string name;
    std::function<void()> call;
    std::function<void(Expected&)> expect;
  };
  constexpr uint16_t b = kBase;
  const Case cases[] = {
      {"frequency", [] { GusSetFrequency(3, 0x1234); },
       [](Expected& e) {
         e.Out8(b + 0x102, 3);
         e.Reg16(b, 0x01, 0x1234);
       }},
      {"pan", [] { GusSetPan(4, 15); },
       [](Expected& e) {
         e.Out8(b + 0x102, 4);
         e.Reg8(b, 0x0C, 15);
       }},
      {"volume", [] { GusSetVolume(5, 57280); },
       [](Expected& e) {
         e.Out8(b + 0x102, 5);
         e.Reg16(b, 0x09, 57280);
       }},
      {"position", [] { GusSetPosition(6, 0x12345); },
       [](Expected& e) {
         e.Out8(b + 0x102, 6);
         e.Out8(b + 0x102, 6);
         e.Reg16(b, 0x0A, 0x0246);
         e.Reg16(b, 0x0B, 0x8A00);
       }},
      {"start looping", [] { GusStartVoice(2, 9, 20, 0x3FFFF, 0x40000, 0x0400, 0xE000); },
       [](Expected& e) {
         e.Out8(b + 0x102, 2);
         // Control is set to 2 before the other registers and gets the real mode last, once
         // volume, frequency and the three addresses are in place.
         e.Reg8(b, 0x00, 2);
         e.Reg16(b, 0x09, 0xE000);
         e.Reg16(b, 0x01, 0x0400);
         e.Reg16(b, 0x0A, 0x0000);
         // Start address 20 gives a high word of 0 and a low word of 20 << 9 = 0x2800.
         e.Reg16(b, 0x0B, 0x2800);
         e.Reg16(b, 0x02, 0x07FF);
         e.Reg16(b, 0x03, 0xFE00);
         e.Reg16(b, 0x04, 0x0800);
         e.Reg16(b, 0x05, 0x0000);
         e.Reg8(b, 0x00, 8);  // mode 9 with bit 0 cleared
       }},
      {"start one-shot", [] { GusStartVoice(1, 1, 18, 18, 0xFFFFF, 0x0800, 0xF000); },
       [](Expected& e) {
         e.Out8(b + 0x102, 1);
         e.Reg8(b, 0x00, 2);
         e.Reg16(b, 0x09, 0xF000);
         e.Reg16(b, 0x01, 0x0800);
         e.Reg16(b, 0x0A, 0x0000);
         e.Reg16(b, 0x0B, 0x2400);
         e.Reg16(b, 0x02, 0x0000);
         e.Reg16(b, 0x03, 0x2400);
         e.Reg16(b, 0x04, 0x1FFF);
         e.Reg16(b, 0x05, 0xFE00);
         e.Reg8(b, 0x00, 0);  // mode 1 with bit 0 cleared
       }},
  };
  // The cases share one machine and their effects add up. Each uses a voice number of its own,
  // which is why the card can still be checked after the loop.
  for (const Case& c : cases) {
    Clear();
    c.call();
    Expected e;
    c.expect(e);
    EXPECT_EQ(FromTrace(host.Trace()), e.accesses) << c.name;
  }
  // The card took them.
  EXPECT_EQ(Card().PeekVoice(3).frequency, 0x1234);
  EXPECT_EQ(Card().PeekVoice(4).pan, 15);
  EXPECT_EQ(Card().PeekVoice(5).volume, 57280);
  EXPECT_EQ(Card().PeekVoice(2).loopEnd, 0x40000u << machine::kGf1AddressFractionBits);
}

TEST_F(VoiceTest, StopKeepsTheControlBitsButTheInterruptEnableThenSilences) {
  struct Case {
    uint8_t control;  // as the voice reads before the stop
    uint8_t written;
  };
  // The written value is the one read, with 0x20 cleared and the two lowest bits set: 0x28 becomes
  // 0x08, then 0x0B.
  const Case cases[] = {{0x28, 0x0B}, {0x00, 0x03}, {0x08, 0x0B}, {0x03, 0x03}};
  const uint16_t b = kBase;
  for (const Case& c : cases) {
    // A voice that stands still (frequency 0) far from its end, with the
    // control value put on it behind the driver's back.
    GusStartVoice(7, 0, 100, 100, 0xF0000, 0, 0xE000);
    // Raw port writes set the control register, so the stop routine can learn this value only by
    // reading the card.
    OutPortByte(b + 0x102, 7);
    OutPortByte(b + 0x103, 0x00);
    OutPortByte(b + 0x105, c.control);
    Clear();
    GusStopVoice(7);

    Expected e;
    e.Out8(b + 0x102, 7);
    e.Out8(b + 0x102, 7);
    e.Out8(b + 0x103, 0x80);
    e.In8(b + 0x105);
    // The same control value goes out twice with seven reads as a delay between, and the volume
    // drops to zero only after that.
    e.Reg8(b, 0x00, c.written);
    e.Delay(b);
    e.Reg8(b, 0x00, c.written);
    e.Out8(b + 0x102, 7);
    e.Reg16(b, 0x09, 0);
    EXPECT_EQ(FromTrace(host.Trace()), e.accesses) << "control 0x" << std::hex << int{c.control};
    // Access equality ignores the value of reads, so the byte read, fourth in the trace after
    // three writes, is checked here.
    EXPECT_EQ(host.Trace()[3].value, c.control);
    EXPECT_EQ(Card().PeekVoice(7).control, c.written);
    EXPECT_EQ(Card().PeekVoice(7).volume, 0);
  }
}

TEST_F(VoiceTest, StopAllStopsVoicesOneToFourteenNeverVoiceZero) {
  GusStopAllVoices();
  std::vector<uint16_t> selected;
  for (const machine::PortAccess& a : host.Trace()) {
    if (a.write && a.port == kBase + 0x102) selected.push_back(a.value);
  }
  std::vector<uint16_t> expected;
  for (uint16_t voice = 1; voice <= 14; ++voice) {
    expected.insert(expected.end(), {voice, voice, voice});  // twice to stop, once to silence
  }
  EXPECT_EQ(selected, expected);
}

// The routines do not restore the caller's flag: even when entered with interrupts disabled they
// return with them enabled. A caller that needs them masked must disable them again.
TEST_F(VoiceTest, EveryOperationRunsMaskedAndReturnsWithInterruptsEnabled) {
  const std::function<void()> calls[] = {
      [] { GusSetFrequency(1, 0x400); },
      [] { GusSetPan(1, 7); },
      [] { GusSetVolume(1, 0x8000); },
      [] { GusStopVoice(1); },
      [] { GusStartVoice(1, 8, 100, 100, 200, 0x400, 0x8000); },
      [] { GusSetPosition(1, 150); },
      [] { GusStopAllVoices(); },
  };
  for (const bool enabledOnEntry : {true, false}) {
    for (size_t i = 0; i < std::size(calls); ++i) {
      if (enabledOnEntry) {
        EnableInterrupts();
      } else {
        DisableInterrupts();
      }
      Clear();
      calls[i]();
      EXPECT_TRUE(InterruptsEnabled()) << "operation " << i;
      // Without any recorded access the loop below would pass having checked nothing.
      ASSERT_FALSE(host.flagAtAccess.empty());
      for (size_t k = 0; k < host.flagAtAccess.size(); ++k) {
        EXPECT_FALSE(host.flagAtAccess[k]) << "operation " << i << ", access " << k;
      }
    }
  }
}

TEST_F(VoiceTest, AStartedOneShotSoundsThroughTheMachineAndStopsAtItsEnd) {
  // A sample of 2000 bytes of 60 behind two zero bytes, then the zero bytes
  // of the next one, at the player's addresses. Byte 0, where the voice
  // rests until it starts, is cleared as the player's initialisation does:
  // the probe left 0xAA there, which a voice given its volume before its
  // address would sound.
  constexpr int32_t kSample = 18;
  constexpr int32_t kLength = 2000;
  for (int32_t i = 0; i < kSample; ++i) GusPoke(i, 0);
  for (int32_t i = 0; i < kLength; ++i) GusPoke(kSample + i, 60);
  GusPoke(kSample + kLength, 0);
  GusPoke(kSample + kLength + 1, 0);
  GusSetPan(1, 0);
  // The frequency 1024 advances one byte per output sample, and position and loop start are both
  // 18, so the end lies at 2018.
  GusStartVoice(1, kVoiceModeOneShot, kSample, kSample, kSample + kLength, 1024, 0xF000);
  // 2000 samples at one byte a sample last 45 ms; give it 100.
  pc.Idle(100'000'000);
  // Bit 0 of the control was clear at the start; the card sets it itself when the voice reaches
  // its end.
  EXPECT_EQ(Card().PeekVoice(1).control & 0x01, 0x01);
  EXPECT_EQ(Card().PeekVoice(1).position,
            static_cast<uint32_t>(kSample + kLength) << machine::kGf1AddressFractionBits);

  const std::vector<int16_t>& audio = host.Audio();
  int sounding = 0;
  // The samples are interleaved left then right, hence the step of two.
  for (size_t i = 0; i < audio.size(); i += 2) {
    if (audio[i] != 0) {
      EXPECT_EQ(audio[i], 60 * 128);
      ++sounding;
    }
    EXPECT_EQ(audio[i + 1], 0);  // pan 0: nothing on the right
  }
  // Exactly one non-zero left sample per byte: a repeated or skipped byte, or sound from the
  // cleared bytes around the sample, would change the count.
  EXPECT_EQ(sounding, kLength);
  EXPECT_EQ(host.AudioRateHz(), 44100u);
}

}  // namespace
