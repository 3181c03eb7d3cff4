// The player's fixed tables and the computed frequency table.
#include <gtest/gtest.h>

#include <cmath>

#include "player/player_state.h"

namespace {

// Notes count from 1 and table columns from 0: note 13 is column 12. Note 0 means no note in a
// cell and must not be passed here.
uint16_t Entry(int finetune, int note) { return periodTable[finetune][note - 1]; }

// Four octaves of twelve notes, one octave to a line. The period halves with each octave: 856,
// 428, 214, 107. The rig's NoteCell takes its periods from this row.
TEST(PeriodTable, RowZeroInFull) {
  const uint16_t expected[kPeriodNotes] = {
      856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
      428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
      214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
      107, 101, 95,  90,  85,  80,  75,  71,  67,  63,  60,  56};
  for (int n = 1; n <= kPeriodNotes; ++n) {
    EXPECT_EQ(Entry(0, n), expected[n - 1]) << "note " << n;
  }
}

// Rows 0 to 7 are finetunes 0 to +7 and rows 8 to 15 are -8 to -1. That is why the first entry
// jumps up from 814 in row 7 to 907 in row 8.
TEST(PeriodTable, FirstAndLastEntryOfEveryRow) {
  const uint16_t first[kFinetunes] = {856, 850, 844, 838, 832, 826, 820, 814,
                                      907, 900, 894, 887, 881, 875, 868, 862};
  const uint16_t last[kFinetunes] = {56, 56, 56, 55, 55, 54, 54, 54, 60, 59, 59, 59, 58, 58, 57, 57};
  for (int f = 0; f < kFinetunes; ++f) {
    EXPECT_EQ(Entry(f, 1), first[f]) << "row " << f;
    EXPECT_EQ(Entry(f, kPeriodNotes), last[f]) << "row " << f;
  }
}

TEST(PeriodTable, FourthOctaveHalvesTheThird) {
  // Spelled out because the halving check below compares the table only with itself and would miss
  // an error made in both octaves.
  const uint16_t rowOne[12] = {106, 100, 94, 89, 84, 79, 75, 71, 67, 63, 59, 56};
  for (int n = 37; n <= 48; ++n) {
    EXPECT_EQ(Entry(1, n), rowOne[n - 37]) << "note " << n;
  }
  for (int f = 0; f < kFinetunes; ++f) {
    for (int n = 37; n <= 48; ++n) {
      // Integer division drops the half: note 36 of row 0 is 113, so note 48 is 56.
      EXPECT_EQ(Entry(f, n), Entry(f, n - 12) / 2) << "row " << f << " note " << n;
    }
  }
}

// Finetune -8 is a whole semitone down, so a note in row 8 has the period of the note before it in
// row 0: 856 for note 2, 508 for note 11.
TEST(PeriodTable, SingleEntries) {
  EXPECT_EQ(Entry(8, 11), 508);
  EXPECT_EQ(Entry(13, 18), 328);
  EXPECT_EQ(Entry(0, 13), 428);
  EXPECT_EQ(Entry(8, 2), 856);
}

// Every column falls from finetune -8 up to +7, and every row falls with the note.
TEST(PeriodTable, OrderedByPitch) {
  // Row numbers from the lowest pitch to the highest, with the negative finetunes first.
  const int byPitch[kFinetunes] = {8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7};
  for (int n = 1; n <= kPeriodNotes; ++n) {
    for (int i = 1; i < kFinetunes; ++i) {
      // Equality is allowed because short periods round to the same number: the last entries of
      // rows 0, 1 and 2 are all 56. Along a row, below, the fall must be strict.
      EXPECT_LE(Entry(byPitch[i], n), Entry(byPitch[i - 1], n)) << "note " << n;
    }
  }
  for (int f = 0; f < kFinetunes; ++f) {
    for (int n = 2; n <= kPeriodNotes; ++n) {
      EXPECT_LT(Entry(f, n), Entry(f, n - 1)) << "row " << f << " note " << n;
    }
  }
}

TEST(FrequencyTable, ComputedValues) {
  ComputeFrequencyTable();
  // Word times period stays near 83130, and the fraction is dropped: 83130 / 113 is about 735.7
  // and gives 735.
  const struct {
    int period;
    uint16_t word;
  } cases[] = {{10, 8313}, {20, 4156}, {113, 735}, {214, 388}, {428, 194},
               {856, 97},  {1000, 83}, {1050, 79}};
  for (const auto& c : cases) {
    EXPECT_EQ(frequencyTable[c.period], c.word) << "period " << c.period;
  }
}

TEST(VolumeTable, WordsAtMasterVolume) {
  // The entry for volume 64 is 3580: times 16 it is 57280, times the start master volume 14 it is
  // 50120.
  EXPECT_EQ(static_cast<uint16_t>(volumeTable[64] * 16), 57280);
  EXPECT_EQ(static_cast<uint16_t>(volumeTable[64] * 14), 50120);
  EXPECT_EQ(volumeTable[0], 0);
  for (int v = 1; v <= 64; ++v) {
    EXPECT_GT(volumeTable[v], volumeTable[v - 1]) << "volume " << v;
    // 12 bits of level: times 16 it never overflows the word.
    EXPECT_LT(volumeTable[v], 4096);
  }
}

// Each waveform has 64 steps. The ramp climbs by 2 from -63 to 63 and so skips 0, while the square
// spends its first half at -64.
TEST(VibratoWaveforms, SineRampSquare) {
  const double kPi = 3.14159265358979323846;
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(vibratoWaveforms[0][i], std::lround(64 * std::sin(2 * kPi * i / 64))) << i;
    EXPECT_EQ(vibratoWaveforms[1][i], -63 + 2 * i) << i;
    EXPECT_EQ(vibratoWaveforms[2][i], i < 32 ? -64 : 64) << i;
  }
  EXPECT_EQ(vibratoWaveforms[0][48], -64);
}

}  // namespace
