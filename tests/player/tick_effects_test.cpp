// The tick effects at speed 6: what each tick of a row writes to the card.
#include <gtest/gtest.h>

#include "player/player_rig.h"

namespace test {
namespace {

using TickEffects = PlayerRig;

// Expected values go through this table, so a test states only which period a tick plays. The
// table's own numbers are held down by the two literal checks that end VibratoWaveforms.
uint16_t Freq(uint16_t period) { return frequencyTable[period]; }
uint16_t Vol(uint8_t volume) { return static_cast<uint16_t>(volumeTable[volume] * 16); }

// Stands for a tick without such a write, so that a list keeps one entry per tick.
constexpr int kNone = -1;

// Effect 1 takes the parameter off the period and effect 2 adds it, once on each tick after tick
// 0, within the limits 20 and 1000. From 21 a step of 2 would give 19 and ends on 20; from 900 a
// step of 255 would give 1155 and ends on 1000.
TEST_F(TickEffects, SlidesActOnTicksOneToFive) {
  const struct {
    uint8_t effect;
    uint8_t param;
    uint16_t period;
    std::vector<int> periods;  // the pitch written on ticks 0..5
  } cases[] = {
      {1, 0x10, 428, {kNone, 412, 396, 380, 364, 348}},
      {2, 0x10, 428, {kNone, 444, 460, 476, 492, 508}},
      {1, 0x02, 21, {kNone, 20, 20, 20, 20, 20}},
      {1, 0xFF, 113, {kNone, 20, 20, 20, 20, 20}},
      {2, 0xFF, 900, {kNone, 1000, 1000, 1000, 1000, 1000}},
  };
  for (const auto& c : cases) {
    // The case before left tick at 6, from where the next call would go on to row 1. Tick 0 makes
    // it start row 0 again.
    tick = 0;
    channels[0].period = c.period;
    Put(0, 0, EffectCell(c.effect, c.param));
    std::vector<int> expected;
    // The marker must pass through unchanged, since it is no index into the table.
    for (int period : c.periods) expected.push_back(period == kNone ? kNone : Freq(uint16_t(period)));
    EXPECT_EQ(PerTick(6, VoiceOp::kFrequency, 1), expected)
        << int(c.effect) << std::hex << int(c.param) << " on " << std::dec << c.period;
    EXPECT_EQ(channels[0].period, c.periods.back());
  }
}

// Ticks cycle through the note, the note plus 4 and the note plus 7, so tick 3 is back at 194. The
// offsets change only what is written: the channel still holds 428 afterwards.
TEST_F(TickEffects, ArpeggioPlaysTheNoteAndItsOffsets) {
  Put(0, 0, NoteCell(13, 1, 0, 0x47));
  const std::vector<int> ticks = PerTick(6, VoiceOp::kFrequency, 1);
  EXPECT_EQ(ticks, (std::vector<int>{194, 245, 291, 194, 245, 291}));
  EXPECT_EQ(channels[0].period, 428);
}

TEST_F(TickEffects, ArpeggioBeyondTheTable) {
  // No table note yet: the channel's period throughout; above note 48: note 48.
  channels[1].period = 300;
  // Note 40 plus 15 is 55, past the last note, and plays note 48's period 56. Plus 3 it is 43,
  // found at index 42 because the table begins with note 1.
  Put(0, 0, NoteCell(40, 1, 0, 0xF3));
  Put(0, 1, EffectCell(0, 0x47));
  EXPECT_EQ(PerTick(3, VoiceOp::kFrequency, 1),
            (std::vector<int>{Freq(periodTable[0][39]), Freq(56), Freq(periodTable[0][42])}));
  // PerTick reports a single voice, so the same row is played again to look at voice 2.
  tick = 0;
  EXPECT_EQ(PerTick(3, VoiceOp::kFrequency, 2), (std::vector<int>{Freq(300), Freq(300), Freq(300)}));
}

// Parameter 0x4F is a position step of 4 and a depth of 15. The offset is the waveform value times
// the depth over 64, cut towards zero: the ramp begins with -63 * 15 / 64 = -14, so 400 plays as
// 386. A tick plays the position it finds and then moves it, which makes 24 after six ticks.
TEST_F(TickEffects, VibratoWaveforms) {
  const struct {
    uint8_t waveform;
    std::vector<int> periods;
  } cases[] = {
      {0, {400, 405, 410, 413, 415, 413}},
      {1, {386, 388, 389, 391, 393, 395}},  // -63 + 2i at i = 0, 4, 8, ...: 400 - 14, ...
      {2, {385, 385, 385, 385, 385, 385}},
      {3, {385, 385, 385, 385, 385, 385}},  // no fourth waveform: the square
      {7, {385, 385, 385, 385, 385, 385}},  // bit 2 does not choose
  };
  for (const auto& c : cases) {
    tick = 0;
    channels[0].period = 400;
    // The position carries over, so without this a case would begin at the 24 where the one before
    // ended.
    channels[0].vibratoPosition = 0;
    channels[0].vibratoWaveform = c.waveform;
    Put(0, 0, EffectCell(4, 0x4F));
    std::vector<int> expected;
    for (int period : c.periods) expected.push_back(Freq(uint16_t(period)));
    EXPECT_EQ(PerTick(6, VoiceOp::kFrequency, 1), expected) << "waveform " << int(c.waveform);
    EXPECT_EQ(channels[0].period, 400);
    EXPECT_EQ(channels[0].vibratoPosition, 24);
  }
  EXPECT_EQ(Freq(400), 207);
  EXPECT_EQ(Freq(415), 200);
}

TEST_F(TickEffects, VibratoPositionWrapsAndStaysInRange) {
  channels[0].period = 400;
  channels[0].vibratoWaveform = 0;
  channels[0].vibratoPosition = 36;
  channels[0].vibratoParam = 0xFF;
  // Parameter 0 keeps the stored 0xFF: step 15, depth 15.
  Put(0, 0, EffectCell(4, 0));
  channels[0].vibratoWaveform = 4;  // keeps the position at a note; no note here
  const std::vector<int> ticks = PerTick(2, VoiceOp::kFrequency, 1);
  EXPECT_EQ(ticks[0], Freq(395));
  EXPECT_EQ(channels[0].vibratoPosition, (36 + 15 + 15) - 64);

  // 63 is the last position, kept; 64 is the first to wrap, to 0.
  for (const auto& [from, to] : {std::pair{48, 63}, std::pair{49, 0}}) {
    tick = 0;
    currentRow = nextRow = 0;
    channels[0].vibratoPosition = static_cast<uint8_t>(from);
    PerTick(1, VoiceOp::kFrequency, 1);
    EXPECT_EQ(channels[0].vibratoPosition, to) << "from " << from;
  }
}

// Row 1 steps by 16 from 428: first 412, then 396 would pass the target and is held at 400. The
// pitch is still written on the ticks after that.
TEST_F(TickEffects, TonePortamentoReachesTheTarget) {
  Put(0, 0, NoteCell(13, 1));
  Put(1, 0, {400, 0, 0, 3, 16});  // no table note: the target stays
  Put(2, 0, {0, 0, 0, 0, 0});
  Ticks(6);
  channels[0].targetPeriod = 400;
  EXPECT_EQ(PerTick(6, VoiceOp::kFrequency, 1),
            (std::vector<int>{kNone, Freq(412), Freq(400), Freq(400), Freq(400), Freq(400)}));
  EXPECT_EQ(channels[0].period, 400);

  // A step that would pass the target by one, up or down, ends on it.
  for (const auto& [from, target] : {std::pair{400, 428}, std::pair{428, 400}}) {
    tick = 0;
    currentRow = nextRow = 0;
    channels[0].period = static_cast<uint16_t>(from);
    channels[0].targetPeriod = static_cast<uint16_t>(target);
    // The zero parameter below keeps this speed. It is one more than the distance of 28, so an
    // unchecked step would land on 429 or 399.
    channels[0].portaSpeed = 29;
    Put(0, 0, EffectCell(3, 0));
    // Two calls make one step, since tick 0 does not move the pitch.
    PerTick(2, VoiceOp::kFrequency, 1);
    EXPECT_EQ(channels[0].period, target) << "from " << from;
  }
}

TEST_F(TickEffects, CombinedEffectsPlayTheirPitchHalfOnEveryTick) {
  // 5xy slides the pitch to the target with the last portamento speed, 6xy
  // plays the last vibrato, both from tick 0, beside their volume slides.
  channels[0].period = 428;
  channels[0].targetPeriod = 400;
  channels[0].portaSpeed = 8;
  // Steps of 8 give 420, 412 and 404; the fourth would be 396 and is held at 400.
  Put(0, 0, EffectCell(5, 0x10));
  EXPECT_EQ(PerTick(6, VoiceOp::kFrequency, 1),
            (std::vector<int>{Freq(420), Freq(412), Freq(404), Freq(400), Freq(400), Freq(400)}));

  tick = 0;
  currentRow = nextRow = 0;
  channels[1].period = 428;
  channels[1].vibratoParam = 0x88;  // rate 8, depth 8
  channels[1].vibratoWaveform = 1;  // ramp
  channels[1].vibratoPosition = 0;
  Put(0, 0, {});
  Put(0, 1, EffectCell(6, 0x01));
  std::vector<int> expected;
  for (int t = 0; t < 6; ++t) {
    // The position moves by 8 a tick. On tick 0 this is -63 * 8 / 64 = -7, so period 421 is
    // played.
    const int d = vibratoWaveforms[1][8 * t] * 8 / 64;
    expected.push_back(Freq(static_cast<uint16_t>(428 + d)));
  }
  EXPECT_EQ(PerTick(6, VoiceOp::kFrequency, 2), expected);
  EXPECT_EQ(channels[1].period, 428);  // the vibrato leaves the period as it was
}

TEST_F(TickEffects, TonePortamentoTargetTakesTheInstrumentsFinetune) {
  // Instrument 3 has finetune 5: note 13's target is row 5's 413, not 428.
  Put(0, 0, NoteCell(25, 3));
  Put(1, 0, NoteCell(13, 3, 3, 0x40));
  Ticks(6);
  // One call is enough, because the target is set as the row starts.
  Ticks(1);
  EXPECT_EQ(channels[0].targetPeriod, periodTable[5][12]);
  EXPECT_EQ(periodTable[5][12], 413);
}

// With both digits set, as in 0x23, the low one wins and slides down: 10, 7, 4, 1, then 0 instead
// of -2. Upwards the volume stops at 64, so 62 plus 4 does not become 66.
TEST_F(TickEffects, VolumeSlides) {
  const struct {
    uint8_t effect;
    uint8_t param;
    uint8_t volume;
    std::vector<int> volumes;
  } cases[] = {
      {10, 0x23, 10, {kNone, 7, 4, 1, 0, 0}},
      {10, 0x40, 62, {kNone, 64, 64, 64, 64, 64}},
      {5, 0x20, 10, {12, 14, 16, 18, 20, 22}},  // with the portamento, from tick 0
      {6, 0x01, 10, {9, 8, 7, 6, 5, 4}},
  };
  for (const auto& c : cases) {
    tick = 0;
    channels[0].volume = c.volume;
    Put(0, 0, EffectCell(c.effect, c.param));
    std::vector<int> expected;
    for (int volume : c.volumes) expected.push_back(volume == kNone ? kNone : Vol(uint8_t(volume)));
    EXPECT_EQ(PerTick(6, VoiceOp::kVolume, 1), expected)
        << int(c.effect) << std::hex << int(c.param);
  }
}

// The count runs from 1: E93 restarts the sample on the third and sixth call, which are ticks 2
// and 5, and a count of 7 is not reached within six ticks.
TEST_F(TickEffects, Retrigger) {
  const struct {
    uint8_t param;
    std::vector<bool> restarts;
  } cases[] = {
      {0x93, {false, false, true, false, false, true}},
      {0x91, {true, true, true, true, true, true}},
      {0x97, {false, false, false, false, false, false}},
  };
  channels[0].instrument = 2;
  for (const auto& c : cases) {
    tick = 0;
    Put(0, 0, EffectCell(0xE, c.param));
    std::vector<bool> restarts;
    for (int i = 0; i < 6; ++i) {
      const std::vector<VoiceOp> ops = Ticks(1);
      // A restart shows as a position write to the sample's start, last in the tick's list. The
      // emptiness test must come first, as back() needs an element.
      restarts.push_back(!ops.empty() && ops.back() == Position(1, kLoopedAddress + 2));
    }
    EXPECT_EQ(restarts, c.restarts) << "E" << std::hex << int(c.param);
  }
}

// The cut writes volume 0 from tick 2 on but leaves the channel's stored 40 alone, so the slide in
// the next row continues from there and writes 41.
TEST_F(TickEffects, NoteCutAndTheVolumeThatBringsItBack) {
  Put(0, 0, NoteCell(13, 1, 0xE, 0xC2));
  Put(1, 0, EffectCell(0xA, 0x10));
  EXPECT_EQ(PerTick(6, VoiceOp::kVolume, 1), (std::vector<int>{kNone, kNone, 0, 0, 0, 0}));
  EXPECT_EQ(channels[0].volume, 40);
  EXPECT_EQ(PerTick(2, VoiceOp::kVolume, 1), (std::vector<int>{kNone, Vol(41)}));
}

// The delay holds back the whole start, panning included. The lists are compared entire, so the
// order of the writes counts too: voice 1 before voice 2, and the pan before the start.
TEST_F(TickEffects, NoteDelayStartsOnItsTickOnce) {
  Put(0, 0, NoteCell(13, 1, 0xE, 0xD2));
  Put(0, 1, NoteCell(13, 2, 0xE, 0xD2));
  Put(0, 2, NoteCell(13, 7, 0xE, 0xD1));  // an empty instrument stays silent
  std::vector<std::vector<VoiceOp>> ticks;
  for (int i = 0; i < 6; ++i) ticks.push_back(Ticks(1));
  EXPECT_TRUE(ticks[0].empty());
  EXPECT_EQ(ticks[1], (std::vector<VoiceOp>{Stop(3), Position(3, kEmptyRecordParking)}));
  // One byte further than the trigger's one-shot end, and from the sample's byte 0.
  EXPECT_EQ(ticks[2], (std::vector<VoiceOp>{
                          Pan(1, 3),
                          Start(1, 0, kOneShotAddress + 2, kOneShotAddress, kOneShotAddress + 1001,
                                Freq(428), Vol(40)),
                          Pan(2, 11),
                          Start(2, 8, kLoopedAddress + 2, kLoopedAddress + 200,
                                kLoopedAddress + 1600, Freq(428), Vol(50)),
                      }));
  for (int i = 3; i < 6; ++i) EXPECT_TRUE(ticks[i].empty()) << "tick " << i;
}

}  // namespace
}  // namespace test
