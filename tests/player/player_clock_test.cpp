// The player on the timer interrupt: start state, the handler's hand-over to
// the BIOS time of day, stop, and its place behind the frame tick hook.
#include <gtest/gtest.h>

#include "demo/tick_hook.h"
#include "platform/dos.h"
#include "platform/machine/gf1_card.h"
#include "platform/machine/pit8253.h"
#include "platform/ports.h"
#include "player/player_rig.h"

namespace test {
namespace {

using PlayerClock = PlayerRig;

constexpr uint64_t kSecondNs = machine::kNanosecondsPerSecond;

void MaskTimerIrq() { OutPortByte(0x21, static_cast<uint8_t>(InPortByte(0x21) | 1)); }

// Calls the handler as the timer would, n times; gives the numbers (from 1)
// of the calls on which the saved handler, the BIOS's, counted the time of day.
// The PIT finishes the period in progress before the new count runs: on to
// the first song tick.
void IdleToFirstTick(machine::Machine& pc) { pc.Idle(pc.Pit().NextRisingEdgeNs() - pc.Now()); }

std::vector<int> HandOvers(machine::Machine& pc, int n) {
  std::vector<int> calls;
  for (int i = 1; i <= n; ++i) {
    const uint32_t before = pc.BiosTickCount();
    SoftwareInterrupt(0x08);
    if (pc.BiosTickCount() != before) calls.push_back(i);
  }
  return calls;
}

TEST_F(PlayerClock, StartState) {
  channels[5].retrigCounter = 9;
  channels[2].vibratoParam = 0x44;
  StartPlayback();
  const uint8_t pans[kPlayerChannels] = {3, 11, 11, 3, 3, 11, 11, 3};
  for (int c = 0; c < kPlayerChannels; ++c) {
    EXPECT_EQ(channels[c].pan, pans[c]) << "channel " << c;
    EXPECT_EQ(channels[c].period, 428);
    EXPECT_EQ(channels[c].targetPeriod, 428);
    EXPECT_EQ(channels[c].effect, kNoEffect);
  }
  EXPECT_EQ(channels[2].vibratoParam, 0);
  EXPECT_EQ(channels[5].retrigCounter, 9);
  EXPECT_EQ(speed, 6);
  EXPECT_EQ(tempo, 125);
  EXPECT_EQ(timerDivisor, 23863);
  EXPECT_EQ(machine.pc.Vector(0x08), &PlayerTimerHandler);
  EXPECT_TRUE(InterruptsEnabled());
  StopPlayback();
}

TEST_F(PlayerClock, TheSavedHandlerKeepsItsRate) {
  const struct {
    uint8_t tempoEffect;  // F7D keeps 23863; FFF gives 11697 from the first tick on
    int interrupts;
    int handOvers;
  } cases[] = {{0x7D, 50, 18}, {0xFF, 560, 99}};
  for (const auto& c : cases) {
    Put(0, 0, EffectCell(0xF, c.tempoEffect));
    StartPlayback();
    MaskTimerIrq();
    const std::vector<int> calls = HandOvers(machine.pc, c.interrupts);
    EXPECT_EQ(int(calls.size()), c.handOvers) << std::hex << int(c.tempoEffect);
    if (c.tempoEffect == 0x7D) {
      EXPECT_EQ(std::vector<int>(calls.begin(), calls.begin() + 6),
                (std::vector<int>{3, 6, 9, 11, 14, 17}));
    }
    StopPlayback();
  }
}

TEST_F(PlayerClock, TheBiosClockKeepsTimeWhileTheSongTicks) {
  // The first tick, then 10 virtual seconds: 500 song ticks more at tempo
  // 125, about 1019 at 255 (one 20 ms period before the new count), and the
  // time of day at 18.2 a second in both.
  const struct {
    uint8_t tempoEffect;
    uint8_t row;  // where the ticks have taken the song at speed 6
  } cases[] = {{0x7D, 500 / 6 % 64}, {0xFF, 1019 / 6 % 64}};
  for (const auto& c : cases) {
    Put(0, 0, EffectCell(0xF, c.tempoEffect));
    StartPlayback();
    IdleToFirstTick(machine.pc);
    const uint32_t before = machine.pc.BiosTickCount();
    machine.pc.Idle(10 * kSecondNs);
    const uint32_t biosTicks = machine.pc.BiosTickCount() - before;
    EXPECT_GE(biosTicks, 181u);
    EXPECT_LE(biosTicks, 183u);
    if (c.tempoEffect == 0x7D) {
      EXPECT_EQ(currentRow, c.row);
    } else {
      EXPECT_EQ(timerDivisor, 11697);
      EXPECT_NEAR(currentRow, c.row, 1);
    }
    StopPlayback();
  }
}

TEST_F(PlayerClock, StopPutsTheTimerBack) {
  // A handler hooked between PlayerInit and the start is dropped by the stop.
  const InterruptHandler bios = machine.pc.Vector(0x08);
  DosSetVector(0x08, machine::Machine::UnusedVectorHandler());
  Put(0, 0, NoteCell(13, 2));  // looping: still sounding at the stop
  StartPlayback();
  machine.pc.Idle(kSecondNs);
  EXPECT_TRUE(machine::Gf1VoiceRunning(machine.pc.Gf1()->PeekVoice(1)));
  const uint8_t row = currentRow;
  EXPECT_GT(row, 0);
  machine.host.ClearTrace();
  StopPlayback();
  EXPECT_EQ(machine.pc.Vector(0x08), bios);
  EXPECT_EQ(Ops(), (std::vector<VoiceOp>{Stop(1), Stop(2), Stop(3), Stop(4), Stop(5), Stop(6),
                                         Stop(7), Stop(8)}));
  machine.pc.Idle(machine.pc.Pit().NextRisingEdgeNs() - machine.pc.Now());
  EXPECT_EQ(machine.pc.Pit().CountInForce(), 65536u);
  EXPECT_EQ(currentRow, row);
  for (uint8_t voice = 1; voice <= 8; ++voice) {
    EXPECT_FALSE(machine::Gf1VoiceRunning(machine.pc.Gf1()->PeekVoice(voice))) << int(voice);
  }
}

std::vector<uint8_t> songTicksSeen;
void RecordSongTick() { songTicksSeen.push_back(tick); }

TEST_F(PlayerClock, BehindTheFrameTickHook) {
  ResetTickHookData();
  songTicksSeen.clear();
  StartPlayback();
  TickHookInstall(&RecordSongTick);
  IdleToFirstTick(machine.pc);
  machine.pc.Idle(kSecondNs / 10);
  // Each interrupt counts its tick first and plays the song tick after it.
  ASSERT_GE(songTicksSeen.size(), 4u);
  for (size_t i = 0; i < songTicksSeen.size(); ++i) EXPECT_EQ(songTicksSeen[i], i);
  EXPECT_EQ(tick, songTicksSeen.size());
  // Out last-in, first-out: each removal puts back what its install found.
  TickHookRemove();
  EXPECT_EQ(machine.pc.Vector(0x08), &PlayerTimerHandler);
  StopPlayback();
  EXPECT_EQ(machine.pc.Vector(0x08), machine::Machine::BiosTimerHandler());
}

}  // namespace
}  // namespace test
