// The note trigger: what each kind of cell sends to the card on the row's
// first tick, read back from the port trace.
#include <gtest/gtest.h>

#include "player/player_rig.h"

namespace test {
namespace {

using NoteTrigger = PlayerRig;

uint16_t Freq(uint16_t period) { return frequencyTable[period]; }
uint16_t Vol(uint8_t volume) { return static_cast<uint16_t>(volumeTable[volume] * 16); }

constexpr int32_t kOneShotEnd = kOneShotAddress + 1000;
constexpr int kNone = -1;

TEST_F(NoteTrigger, NoteWithInstrumentOnAFreshChannel) {
  // Instrument 3 has finetune 5: note 13 plays row 5's period, 413.
  Put(0, 0, NoteCell(13, 3));
  EXPECT_EQ(Ticks(1), (std::vector<VoiceOp>{
                          Pan(1, 3),
                          Start(1, 0, kTunedAddress + 2, kTunedAddress + 2, kTunedAddress + 3000,
                                Freq(413), Vol(64)),
                      }));
  EXPECT_EQ(channels[0].period, 413);
  EXPECT_EQ(channels[0].targetPeriod, 413);
  EXPECT_EQ(channels[0].note, 13);
  EXPECT_EQ(channels[0].instrument, 3);
  EXPECT_EQ(channels[0].volume, 64);
}

TEST_F(NoteTrigger, NoteWithoutInstrumentKeepsTheChannelsVolume) {
  Put(0, 0, NoteCell(13, 1, 0xC, 32));
  Put(1, 0, NoteCell(25));
  Ticks(6);
  EXPECT_EQ(Ticks(1), (std::vector<VoiceOp>{
                          Pan(1, 3),
                          Start(1, 0, kOneShotAddress + 2, kOneShotAddress + 2, kOneShotEnd,
                                Freq(214), Vol(32)),
                      }));
}

TEST_F(NoteTrigger, InstrumentAloneSameOrDifferent) {
  // The same instrument only sets its default volume; another one starts its
  // sample at the channel's current period, with its own default volume.
  Put(0, 0, NoteCell(13, 1, 0xC, 10));
  Put(0, 1, NoteCell(13, 1, 0xC, 10));
  Put(1, 0, {0, 0, 1, 0, 0});
  Put(1, 1, {0, 0, 2, 0, 0});
  Ticks(6);
  EXPECT_EQ(Ticks(1), (std::vector<VoiceOp>{
                          Volume(1, Vol(40)),
                          Pan(2, 11),
                          Start(2, 8, kLoopedAddress + 2, kLoopedAddress + 200,
                                kLoopedAddress + 1600, Freq(428), Vol(50)),
                      }));
}

TEST_F(NoteTrigger, TonePortamentoWithANoteOnlyMovesTheTarget) {
  Put(0, 0, NoteCell(13, 1));
  Put(0, 1, NoteCell(13, 1));
  Put(1, 0, NoteCell(25, 0, 3, 0x10));
  Put(1, 1, NoteCell(25, 2, 3, 0x10));  // with another instrument: it starts at 428
  Ticks(6);
  EXPECT_EQ(Ticks(1), (std::vector<VoiceOp>{
                          Volume(1, Vol(40)),
                          Pan(2, 11),
                          Start(2, 8, kLoopedAddress + 2, kLoopedAddress + 200,
                                kLoopedAddress + 1600, Freq(428), Vol(50)),
                      }));
  EXPECT_EQ(channels[0].period, 428);
  EXPECT_EQ(channels[0].targetPeriod, 214);
  EXPECT_EQ(channels[1].targetPeriod, 214);
  // Both slides go on from the current period.
  EXPECT_EQ(Ticks(1), (std::vector<VoiceOp>{Frequency(1, Freq(412)), Frequency(2, Freq(412))}));
}

// 5xy is a tone portamento too: its note is a target to slide to, not a note
// to start. Over the row the pitch moves from 428 toward note 25's 214 by
// the portamento speed (16), 3xx from tick 1, 5xy from tick 0 beside its
// volume slide (5x1: down by one a tick).
TEST_F(NoteTrigger, PortamentoEffectsWithANoteSlideTowardIt) {
  const struct {
    uint8_t effect;
    uint8_t param;
    std::vector<int> frequencies;  // per tick of the row, -1 for none
    std::vector<int> volumes;
  } cases[] = {
      {3, 0x10,
       {kNone, Freq(412), Freq(396), Freq(380), Freq(364), Freq(348)},
       {Vol(40), kNone, kNone, kNone, kNone, kNone}},
      {5, 0x01,
       {Freq(412), Freq(396), Freq(380), Freq(364), Freq(348), Freq(332)},
       {Vol(39), Vol(38), Vol(37), Vol(36), Vol(35), Vol(34)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "effect " << int(c.effect));
    tick = 0;
    currentRow = nextRow = 0;
    Put(0, 0, NoteCell(13, 1));
    Put(1, 0, NoteCell(25, 0, c.effect, c.param));
    Ticks(6);
    channels[0].portaSpeed = 16;
    std::vector<int> frequencies, volumes;
    for (int t = 0; t < 6; ++t) {
      const std::vector<VoiceOp> ops = Ticks(1);
      for (const VoiceOp& op : ops) EXPECT_FALSE(op.kind == VoiceOp::kStart) << "tick " << t << ": " << op;
      const std::vector<uint16_t> f = Values(ops, VoiceOp::kFrequency, 1);
      const std::vector<uint16_t> v = Values(ops, VoiceOp::kVolume, 1);
      frequencies.push_back(f.empty() ? kNone : f.back());
      volumes.push_back(v.empty() ? kNone : v.back());
    }
    EXPECT_EQ(frequencies, c.frequencies);
    EXPECT_EQ(volumes, c.volumes);
    EXPECT_EQ(channels[0].targetPeriod, 214);
    EXPECT_EQ(channels[0].note, 25);
  }
}

TEST_F(NoteTrigger, SampleOffsetStartsBehindTheSamplesStart) {
  Put(0, 0, NoteCell(13, 2, 9, 3));
  EXPECT_EQ(Ticks(1), (std::vector<VoiceOp>{
                          Pan(1, 3),
                          Start(1, 8, kLoopedAddress + 0x300, kLoopedAddress + 200,
                                kLoopedAddress + 1600, Freq(428), Vol(50)),
                      }));
  EXPECT_EQ(channels[0].effect, 9);
  EXPECT_EQ(channels[0].param, 3);
  EXPECT_FALSE(channels[0].offsetApplied);
}

TEST_F(NoteTrigger, SetVolumeAndNoteCutAtTheStart) {
  Put(0, 0, NoteCell(13, 1, 0xC, 0x50));  // C50 is 80: 64
  Put(0, 1, NoteCell(13, 1, 0xC, 0x20));
  Put(0, 2, NoteCell(13, 1, 0xE, 0xC0));  // EC0: stopped, and not started
  EXPECT_EQ(Ticks(1), (std::vector<VoiceOp>{
                          Pan(1, 3),
                          Start(1, 0, kOneShotAddress + 2, kOneShotAddress + 2, kOneShotEnd,
                                Freq(428), Vol(64)),
                          Pan(2, 11),
                          Start(2, 0, kOneShotAddress + 2, kOneShotAddress + 2, kOneShotEnd,
                                Freq(428), Vol(32)),
                          Stop(3),
                          Position(3, kOneShotAddress - 1),
                          Volume(3, Vol(40)),
                          Volume(1, Vol(64)),  // the row effects' C50
                          Volume(2, Vol(32)),
                          Volume(3, 0),  // EC0 acts on tick 0 of the tick effects too
                      }));
}

TEST_F(NoteTrigger, NoteDelaysAtTheStart) {
  Put(0, 0, NoteCell(13, 1));
  Put(1, 0, NoteCell(25, 2, 0xE, 0xD3));  // ED3: nothing yet, the state is new
  Put(0, 1, NoteCell(13, 1));
  Put(1, 1, {0, 0, 1, 0xE, 0xD0});  // ED0 with its own instrument: a restart
  Ticks(6);
  EXPECT_EQ(Ticks(1), (std::vector<VoiceOp>{
                          Pan(2, 11),
                          Start(2, 0, kOneShotAddress + 2, kOneShotAddress + 2, kOneShotEnd,
                                Freq(428), Vol(40)),
                      }));
  EXPECT_EQ(channels[0].period, 214);
  EXPECT_EQ(channels[0].volume, 50);
  EXPECT_EQ(channels[0].instrument, 2);
}

TEST_F(NoteTrigger, CellPeriodsWithoutATableNote) {
  // 57 plays as stored, without instrument 3's finetune; the note stays; 1200 plays as 1000.
  Put(0, 0, NoteCell(13, 1));
  Put(1, 0, {57, 0, 3, 0, 0});
  Put(0, 1, {1200, 0, 1, 0, 0});
  Ticks(6);
  const std::vector<VoiceOp> ops = Ticks(1);
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[1].frequency, Freq(57));
  EXPECT_EQ(channels[0].period, 57);
  EXPECT_EQ(channels[0].note, 13);
  EXPECT_EQ(channels[1].period, 1000);
  EXPECT_EQ(channels[1].note, 0);
}

TEST_F(NoteTrigger, OneShotAndLoopingEnds) {
  SetInstrument(4, 0x9000, 500, 100, 2, 64, 0);  // loop end 2: one-shot
  SetInstrument(5, 0xA000, 500, 100, 3, 64, 0);  // loop end 3: loops
  Put(0, 0, NoteCell(13, 4));
  Put(0, 1, NoteCell(13, 5));
  EXPECT_EQ(Ticks(1), (std::vector<VoiceOp>{
                          Pan(1, 3),
                          Start(1, 0, 0x9002, 0x9002, 0x9000 + 500, Freq(428), Vol(64)),
                          Pan(2, 11),
                          Start(2, 8, 0xA002, 0xA000 + 100, 0xA000 + 3, Freq(428), Vol(64)),
                      }));
}

TEST_F(NoteTrigger, AfterAnArpeggioRowTheNoteIsRestoredFirst) {
  Put(0, 0, NoteCell(13, 1, 0, 0x47));
  Put(0, 1, NoteCell(25, 1, 0, 0x37));
  Put(1, 1, NoteCell(13, 1));
  Ticks(6);
  const std::vector<VoiceOp> ops = Ticks(1);
  ASSERT_GE(ops.size(), 3u);
  EXPECT_EQ(ops[0], Frequency(1, Freq(428)));  // channel 0's next cell is empty
  EXPECT_EQ(ops[1], Frequency(2, Freq(214)));
  EXPECT_EQ(ops[2].kind, VoiceOp::kPan);
}

TEST_F(NoteTrigger, AWaveformSetWithTheNoteDecidesTheVibratoRestart) {
  const struct {
    uint8_t param;
    uint8_t position;
  } cases[] = {{0x40, 0}, {0x44, 20}, {0x47, 20}, {0x4B, 0}};
  for (const auto& c : cases) {
    tick = 0;
    channels[0].vibratoWaveform = 0;
    channels[0].vibratoPosition = 20;
    Put(0, 0, NoteCell(13, 1, 0xE, c.param));
    Ticks(1);
    EXPECT_EQ(channels[0].vibratoPosition, c.position) << "E" << std::hex << int(c.param);
    EXPECT_EQ(channels[0].vibratoWaveform, c.param & 15);
  }
}

// Choices for songs from outside: nothing is ever read past a table.
TEST_F(NoteTrigger, EmptyInstrumentsStaySilent) {
  Put(0, 0, NoteCell(13, 7));  // record 7 is empty
  Put(0, 1, NoteCell(13));     // no instrument yet: record 0, empty too
  // Each voice is stopped on the zero byte in front of its sample.
  EXPECT_EQ(Ticks(1), (std::vector<VoiceOp>{Stop(1), Position(1, kEmptyRecordParking), Stop(2),
                                            Position(2, kEmptyRecordParking)}));
  EXPECT_EQ(channels[0].instrument, 7);
  EXPECT_EQ(channels[0].period, 428);
}

TEST_F(NoteTrigger, OffsetAtOrBeyondTheSamplesEnd) {
  // 1000 bytes one-shot: 0x400 is behind it; 2000 bytes looping: 0x800 goes to the loop.
  Put(0, 0, NoteCell(13, 1, 9, 4));
  Put(0, 1, NoteCell(13, 2, 9, 8));
  Put(0, 2, NoteCell(13, 1, 9, 3));  // 768: still inside
  EXPECT_EQ(Ticks(1), (std::vector<VoiceOp>{
                          Stop(1),
                          Position(1, kOneShotAddress - 1),
                          Pan(2, 11),
                          Start(2, 8, kLoopedAddress + 200, kLoopedAddress + 200,
                                kLoopedAddress + 1600, Freq(428), Vol(50)),
                          Pan(3, 11),
                          Start(3, 0, kOneShotAddress + 768, kOneShotAddress + 768, kOneShotEnd,
                                Freq(428), Vol(40)),
                      }));
}

TEST_F(NoteTrigger, OutOfRangeInstrumentFields) {
  SetInstrument(6, 0xB000, 1000, 0, 0, 200, 0x15);  // volume 200, finetune byte 0x15
  Put(0, 0, NoteCell(13, 6));
  Put(0, 1, {0, 0, 40, 0, 0});      // instrument 40 alone: an empty cell
  Put(0, 2, {428, 13, 200, 0, 0});  // a note with instrument 200: the channel's own
  const std::vector<VoiceOp> ops = Ticks(1);
  EXPECT_EQ(ops, (std::vector<VoiceOp>{
                     Pan(1, 3),
                     Start(1, 0, 0xB002, 0xB002, 0xB000 + 1000, Freq(periodTable[5][12]), Vol(64)),
                     Stop(3),
                     Position(3, kEmptyRecordParking),
                 }));
  EXPECT_EQ(channels[0].volume, 64);
  EXPECT_EQ(channels[1].instrument, 0);
  EXPECT_EQ(channels[2].instrument, 0);
}

TEST_F(NoteTrigger, ArpeggioRestoreWithoutATableNote) {
  // The channel never played a table note: its own period is restored.
  channels[0].effect = 0;
  channels[0].period = 300;
  Put(0, 0, EffectCell(0xC, 10));
  EXPECT_EQ(Ticks(1), (std::vector<VoiceOp>{Frequency(1, Freq(300)), Volume(1, Vol(10))}));
}

}  // namespace
}  // namespace test
