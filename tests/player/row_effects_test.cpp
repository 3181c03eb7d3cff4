// The row effects: what one row's effect column stores and does at once.
#include <gtest/gtest.h>

#include "player/player_rig.h"

namespace test {
namespace {

using RowEffects = PlayerRig;

uint16_t Freq(uint16_t period) { return frequencyTable[period]; }
// The factor 16 is the masterVolume that the rig sets, so these expected words hold only while a
// test leaves it alone.
uint16_t Vol(uint8_t volume) { return static_cast<uint16_t>(volumeTable[volume] * 16); }

// The PIT programming in the trace: (port, value) of every write to 0x40 and 0x43.
std::vector<std::pair<uint16_t, uint16_t>> PitWrites(const std::vector<machine::PortAccess>& trace) {
  std::vector<std::pair<uint16_t, uint16_t>> writes;
  for (const machine::PortAccess& access : trace) {
    // Keeping the order of the writes lets a test check that the control word comes before the two
    // count bytes.
    if (access.write && (access.port == 0x40 || access.port == 0x43)) {
      writes.emplace_back(access.port, access.value);
    }
  }
  return writes;
}

TEST_F(RowEffects, SpeedAndTempo) {
  const struct {
    uint8_t param;
    uint8_t speed;
    // The tempo has a floor of 50: F21 asks for 33, which would give 33 x 4 div 10 = 13 and a
    // divisor of 91783, too big for the 16-bit count. With 50 it is 20, and 1193182 / 20 gives
    // 59659.
    uint8_t tempo;
    uint16_t divisor;
  } cases[] = {
      {0x06, 6, 125, 23863}, {0x00, 0, 125, 23863}, {0x20, 32, 125, 23863},
      {0x21, 6, 50, 59659},  {0x7D, 6, 125, 23863}, {0x96, 6, 150, 19886},
      {0xFF, 6, 255, 11697},
      // 128 x 4 div 10 = 51; 1193182 / 51 = 23395.7, which rounding would make 23396.
      {0x80, 6, 128, 23395},
  };
  // All cases run on one fixture, so whatever an Fxx can change is set back first. Tick 0 makes
  // the next PlayerTick read the row again.
  for (const auto& c : cases) {
    speed = 6;
    tempo = 125;
    timerDivisor = 23863;
    currentRow = nextRow = 0;
    tick = 0;
    Put(0, 1, EffectCell(0xF, c.param));
    Ticks(1);
    EXPECT_EQ(speed, c.speed) << "F" << std::hex << int(c.param);
    EXPECT_EQ(tempo, c.tempo) << "F" << std::hex << int(c.param);
    EXPECT_EQ(timerDivisor, c.divisor) << "F" << std::hex << int(c.param);
    // Ticks clears the trace before it plays, so these are the writes of this one tick.
    const auto pit = PitWrites(machine.host.Trace());
    // Up to 32 the parameter is a speed and the timer is left alone; above it is a tempo. F7D
    // programs the PIT even though the divisor stays at 23863.
    if (c.param > 32) {
      EXPECT_EQ(pit, (std::vector<std::pair<uint16_t, uint16_t>>{
                         {0x43, 0x36}, {0x40, c.divisor & 0xFF}, {0x40, c.divisor >> 8}}));
    } else {
      EXPECT_TRUE(pit.empty());
    }
    EXPECT_EQ(channels[1].effect, 15);
  }
}

TEST_F(RowEffects, StoredParametersAndMemories) {
  const struct {
    uint8_t effect;
    uint8_t param;
    // With both nibbles set, the low one wins: 0x34 is stored as 0x04. A single nibble is kept as
    // it is, 0x30 or 0x03. Effects 1, 2, 7 and 8 store the whole byte.
    uint8_t stored;
    uint8_t delay;
  } cases[] = {
      {5, 0x30, 0x30, 0}, {5, 0x03, 0x03, 0}, {5, 0x34, 0x04, 0},
      {6, 0x30, 0x30, 0}, {6, 0x03, 0x03, 0}, {6, 0x34, 0x04, 0},
      {10, 0x30, 0x30, 2}, {10, 0x03, 0x03, 2}, {10, 0x34, 0x04, 2},
      {1, 0x12, 0x12, 2}, {2, 0x34, 0x34, 2}, {7, 0x56, 0x56, 0}, {8, 0x78, 0x78, 0},
  };
  for (const auto& c : cases) {
    tick = 0;
    Put(0, 0, EffectCell(c.effect, c.param));
    Ticks(1);
    EXPECT_EQ(channels[0].effect, c.effect);
    EXPECT_EQ(channels[0].param, c.stored) << int(c.effect) << " " << std::hex << int(c.param);
    // The tick effects have had tick 0: a delay of 2 is 1 now.
    EXPECT_EQ(channels[0].effectDelay, c.delay == 0 ? 0 : c.delay - 1);
  }
}

TEST_F(RowEffects, VibratoAndPortamentoMemories) {
  const struct {
    uint8_t param;
    // The cases build on each other and must stay in this order. Each zero nibble keeps its
    // remembered half: after 0x48, 0x20 replaces the 4 and keeps the 8 for 0x28, then 0x03 keeps
    // the 2 for 0x23.
    uint8_t vibratoParam;
  } vibrato[] = {{0x48, 0x48}, {0x00, 0x48}, {0x20, 0x28}, {0x03, 0x23}};
  for (const auto& c : vibrato) {
    tick = 0;
    Put(0, 0, EffectCell(4, c.param));
    Ticks(1);
    EXPECT_EQ(channels[0].vibratoParam, c.vibratoParam) << std::hex << int(c.param);
    // The channel gets the merged value as its parameter, not the byte in the cell.
    EXPECT_EQ(channels[0].param, c.vibratoParam);
  }
  const struct {
    uint8_t param;
    // Unlike the vibrato, the speed is remembered as a whole byte: 0x00 keeps 0x10, but 0x05
    // replaces it entirely.
    uint8_t portaSpeed;
  } porta[] = {{0x10, 0x10}, {0x00, 0x10}, {0x05, 0x05}};
  for (const auto& c : porta) {
    tick = 0;
    Put(0, 0, EffectCell(3, c.param));
    Ticks(1);
    EXPECT_EQ(channels[0].portaSpeed, c.portaSpeed);
    EXPECT_EQ(channels[0].param, c.portaSpeed);
  }
}

TEST_F(RowEffects, ArpeggioOfZeroIsNoEffect) {
  // Effect 0 with parameter 0 is also what an empty cell holds, so it must not start an arpeggio.
  Put(0, 0, EffectCell(0, 0x00));
  Put(0, 1, EffectCell(0, 0x47));
  // A leftover step from an earlier row, which the new arpeggio has to reset.
  channels[1].arpeggioStep = 5;
  Ticks(1);
  EXPECT_EQ(channels[0].effect, kNoEffect);
  EXPECT_EQ(channels[1].effect, 0);
  EXPECT_EQ(channels[1].arpeggio1, 4);
  EXPECT_EQ(channels[1].arpeggio2, 7);
  EXPECT_EQ(channels[1].arpeggioStep, 1);  // 0, and one tick played
}

TEST_F(RowEffects, SetVolumeIsLimited) {
  Put(0, 0, EffectCell(0xC, 0x50));
  Put(0, 1, EffectCell(0xC, 0x20));
  EXPECT_EQ(Ticks(1), (std::vector<VoiceOp>{Volume(1, Vol(64)), Volume(2, Vol(32))}));
  EXPECT_EQ(channels[0].volume, 64);
  // The stored parameter is the limited value too, not the cell's 80.
  EXPECT_EQ(channels[0].param, 64);
}

TEST_F(RowEffects, BreaksAndJumps) {
  const struct {
    uint8_t effect;
    uint8_t param;
    bool jump;
    uint8_t order;
    // The break's parameter is read as two decimal digits, high times ten plus low: 0x1A gives 10
    // + 10 = 20 and 0x64 gives 64.
    uint8_t row;
  } cases[] = {
      {0xD, 0x00, true, 3, 0},  {0xD, 0x1A, true, 3, 20}, {0xD, 0x64, true, 3, 64},
      {0xB, 0x01, true, 1, 0},  {0xB, 0x02, false, 2, 5},  // patternCount 2: B02 dropped
  };
  for (const auto& c : cases) {
    songLength = 4;
    patternCount = 2;
    currentOrder = nextOrder = 2;
    currentRow = nextRow = 5;
    tick = 0;
    Put(5, 2, EffectCell(c.effect, c.param));
    Ticks(1);
    // The loop does not clear jumpPending, and the B01 case leaves it true. The dropped B02
    // therefore also shows that playing a new row resets it.
    EXPECT_EQ(jumpPending, c.jump) << std::hex << int(c.effect) << int(c.param);
    EXPECT_EQ(nextOrder, c.order) << std::hex << int(c.effect) << int(c.param);
    EXPECT_EQ(nextRow, c.row) << std::hex << int(c.effect) << int(c.param);
    EXPECT_EQ(channels[2].effect, kNoEffect);
  }
}

TEST_F(RowEffects, TheLastJumpOfARowDecides) {
  const struct {
    uint8_t first;
    uint8_t second;
    uint8_t order;
    // Channels are handled in ascending order, and the later effect overwrites both order and row.
    // After B03, D12 goes to the order behind the current one, 1 + 1 = 2, not behind the jump's
    // target. After D12, B03 sets row 0 again.
    uint8_t row;
  } cases[] = {{0xB, 0xD, 2, 12}, {0xD, 0xB, 3, 0}};
  for (const auto& c : cases) {
    songLength = 4;
    patternCount = 4;
    currentOrder = nextOrder = 1;
    currentRow = nextRow = 0;
    tick = 0;
    Put(0, 0, EffectCell(c.first, c.first == 0xB ? 3 : 0x12));
    Put(0, 1, EffectCell(c.second, c.second == 0xB ? 3 : 0x12));
    Ticks(1);
    EXPECT_EQ(nextOrder, c.order);
    EXPECT_EQ(nextRow, c.row);
  }
}

TEST_F(RowEffects, FineSlidesAndFineVolume) {
  const struct {
    uint8_t param;
    uint16_t period;
    // Periods stay within 20 to 1000: E1F takes 25 - 15 = 10 up to 20, and E2F takes 990 + 15 =
    // 1005 down to 1000.
    uint16_t after;
  } slides[] = {{0x13, 100, 97}, {0x23, 998, 1000}, {0x1F, 25, 20}, {0x2F, 990, 1000}};
  for (const auto& c : slides) {
    tick = 0;
    channels[0].period = c.period;
    Put(0, 0, EffectCell(0xE, c.param));
    // Comparing the whole list also shows that the tick effects do not slide a second time on tick
    // 0.
    EXPECT_EQ(Ticks(1), std::vector<VoiceOp>{Frequency(1, Freq(c.after))});
    EXPECT_EQ(channels[0].period, c.after);
  }
  const struct {
    uint8_t param;
    uint8_t volume;
    // Volumes stop at 0 and 64 instead of wrapping: 3 - 5 gives 0, and 60 + 15 gives 64.
    uint8_t after;
  } volumes[] = {{0xB5, 3, 0}, {0xB5, 10, 5}, {0xAF, 60, 64}, {0xA3, 10, 13}};
  for (const auto& c : volumes) {
    tick = 0;
    channels[0].volume = c.volume;
    Put(0, 0, EffectCell(0xE, c.param));
    EXPECT_EQ(Ticks(1), std::vector<VoiceOp>{Volume(1, Vol(c.after))});
    EXPECT_EQ(channels[0].volume, c.after);
  }
}

TEST_F(RowEffects, SetFinetuneChangesTheInstrumentRecord) {
  Put(0, 0, NoteCell(13, 3, 0xE, 0x52));  // instrument 3 now uses row 2
  // Another channel plays the instrument on the next row, which shows that the change lives in the
  // shared record and not in channel 0.
  Put(1, 1, NoteCell(13, 3));
  Ticks(6);
  EXPECT_EQ(instruments[3].finetune, 2);
  const std::vector<VoiceOp> ops = Ticks(1);
  // The two operations are the pan and the start. The assertion ends the test before ops[1] could
  // be read from a shorter list.
  ASSERT_EQ(ops.size(), 2u);
  // Notes count from 1, so note 13 is column 12 of the finetune row.
  EXPECT_EQ(ops[1].frequency, Freq(periodTable[2][12]));
}

TEST_F(RowEffects, PanWaveformRetriggerDelay) {
  Put(0, 0, EffectCell(0xE, 0x8C));
  Put(0, 1, EffectCell(0xE, 0x46));
  Put(0, 2, EffectCell(0xE, 0x90));
  Put(0, 3, EffectCell(0xE, 0xD0));
  EXPECT_EQ(Ticks(1), std::vector<VoiceOp>{Pan(1, 12)});
  EXPECT_EQ(channels[0].pan, 12);
  EXPECT_EQ(channels[1].vibratoWaveform, 6);
  EXPECT_EQ(channels[1].effect, 14);
  // A retrigger or delay of zero leaves nothing for later ticks, so the effect is dropped.
  EXPECT_EQ(channels[2].effect, kNoEffect);
  EXPECT_EQ(channels[3].effect, kNoEffect);
  tick = 0;
  Put(0, 2, EffectCell(0xE, 0x94));
  Put(0, 3, EffectCell(0xE, 0xD4));
  Ticks(1);
  EXPECT_EQ(channels[2].retrigCounter, 3);  // 4, then tick 0
  // The delay is stored as the parameter plus one, while the retrigger counter starts at the
  // parameter itself.
  EXPECT_EQ(channels[3].effectDelay, 4);    // 5, then tick 0
}

TEST_F(RowEffects, SampleOffsetWithoutANote) {
  // The sounding voice jumps; at or beyond the sample's end a looping sample
  // goes to its loop and a one-shot one is silenced.
  channels[0].instrument = 2;
  channels[1].instrument = 2;
  channels[2].instrument = 1;
  channels[3].instrument = 1;
  // The parameter counts blocks of 256 bytes. In the 2000-byte sample 3 lands on byte 768, while 8
  // means 2048 and falls back to loop start 200. In the 1000-byte one-shot 768 still fits, but 4
  // means 1024 and silences the voice.
  Put(0, 0, EffectCell(9, 3));
  Put(0, 1, EffectCell(9, 8));
  Put(0, 2, EffectCell(9, 3));
  Put(0, 3, EffectCell(9, 4));
  EXPECT_EQ(Ticks(1), (std::vector<VoiceOp>{
                          Position(1, kLoopedAddress + 0x300),
                          Position(2, kLoopedAddress + 200),
                          Position(3, kOneShotAddress + 0x300),
                          Stop(4),
                          Position(4, kOneShotAddress - 1),
                      }));
  EXPECT_EQ(channels[0].effect, 9);
  EXPECT_EQ(channels[0].param, 3);
}

// 904 is byte 1024: the last byte of a 1025-byte sample, and the first byte
// behind a 1024- or 1023-byte one. Without a note the sounding voice moves
// (row effect); with a note it starts there (note trigger): the same limit
// on both paths, for a one-shot sample and a looping one (loop 200..800).
TEST_F(RowEffects, SampleOffsetAtTheSamplesLength) {
  constexpr int32_t a = 0x9000;
  const struct {
    uint16_t length;
    bool looping;
    bool withNote;
    // A voice that starts gets its pan first; a silenced one gets neither pan nor start. A
    // one-shot start repeats the start address as its loop start, while a looping one keeps a +
    // 200.
    std::vector<VoiceOp> ops;
  } cases[] = {
      {1025, false, false, {Position(1, a + 1024)}},
      {1024, false, false, {Stop(1), Position(1, a - 1)}},
      {1023, false, false, {Stop(1), Position(1, a - 1)}},
      {1025, true, false, {Position(1, a + 1024)}},
      {1024, true, false, {Position(1, a + 200)}},
      {1023, true, false, {Position(1, a + 200)}},
      {1025, false, true, {Pan(1, 3), Start(1, 0, a + 1024, a + 1024, a + 1025, Freq(428), Vol(64))}},
      {1024, false, true, {Stop(1), Position(1, a - 1)}},
      {1023, false, true, {Stop(1), Position(1, a - 1)}},
      {1025, true, true, {Pan(1, 3), Start(1, 8, a + 1024, a + 200, a + 800, Freq(428), Vol(64))}},
      {1024, true, true, {Pan(1, 3), Start(1, 8, a + 200, a + 200, a + 800, Freq(428), Vol(64))}},
      {1023, true, true, {Pan(1, 3), Start(1, 8, a + 200, a + 200, a + 800, Freq(428), Vol(64))}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.length << (c.looping ? ", looping" : ", one-shot")
                                    << (c.withNote ? ", with a note" : ", without a note"));
    tick = 0;
    currentRow = nextRow = 0;
    // The loop end alone decides whether the sample loops: with 0 it is one-shot, although the
    // loop start stays 200.
    SetInstrument(4, a, c.length, 200, c.looping ? 800 : 0, 64, 0);
    // Without a note nothing loads the channel, so instrument, period and volume are set by hand;
    // this also removes what the case before left.
    channels[0].instrument = 4;
    channels[0].period = 428;
    channels[0].volume = 64;
    Put(0, 0, c.withNote ? NoteCell(13, 4, 9, 4) : EffectCell(9, 4));
    EXPECT_EQ(Ticks(1), c.ops);
    EXPECT_EQ(channels[0].effect, 9);
  }
}

TEST_F(RowEffects, TheTriggersOffsetSkipsTheRowEffectOnce) {
  Put(0, 0, NoteCell(13, 2, 9, 3));
  const std::vector<VoiceOp> ops = Ticks(1);
  // The trigger has already started the voice at 0x300, so a position write here would move it a
  // second time.
  for (const VoiceOp& op : ops) EXPECT_NE(op.kind, VoiceOp::kPosition) << op;
  // The mark is used up within the same tick, so it cannot suppress a 9xx on a later row.
  EXPECT_FALSE(channels[0].offsetApplied);
  EXPECT_EQ(channels[0].effect, 9);
}

}  // namespace
}  // namespace test
