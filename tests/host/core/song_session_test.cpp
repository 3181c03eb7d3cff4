// The song sessions behind render and play: one pass, --seconds, the row
// trace, pitch and row timing as the card puts them out.
#include "host/core/song_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/core/song_text.h"
#include "host/memory/memory_host.h"
#include "support/mod_builder.h"
#include "support/sound_levels.h"

namespace {

using machine::kNanosecondsPerSecond;

// One cycle of a square wave, 32 bytes, looped: an easy pitch to measure.
std::vector<uint8_t> SquareCycle() {
  std::vector<uint8_t> data(32);
  for (size_t i = 0; i < data.size(); ++i) data[i] = i < 16 ? 0x60 : 0xA0;
  return data;
}

test::ModBuilder SquareSong() {
  test::ModBuilder song("M.K.");
  song.Instrument(1, {.data = SquareCycle(), .loopStartWords = 0, .loopLengthWords = 16});
  return song;
}

struct SongRun {
  host::MemoryHost memory;
  ModPlayOutcome outcome;
  std::vector<RowStart> rows;

  explicit SongRun(const std::vector<uint8_t>& song, machine::VirtualTime limit = kMaxSongTime) {
    host::SongAudioSink sink(memory, outcome);
    machine::MachineConfig config;
    config.startTime = {0, 0, 0, 0};
    machine::Machine pc(config, sink);
    machine::CurrentMachine current(pc);
    ModPlaySettings settings;
    settings.song = &song;
    settings.maxSongTime = limit;
    settings.onRow = [this](const RowStart& row) { rows.push_back(row); };
    host::RunSongSession(pc, settings, outcome);
  }

  size_t Frames() const { return memory.Audio().size() / 2; }
  int16_t Left(size_t frame) const { return memory.Audio()[2 * frame]; }
  int16_t Right(size_t frame) const { return memory.Audio()[2 * frame + 1]; }
};

// Rising zero crossings of the louder side between two frames, as a frequency.
double MeasuredHz(const SongRun& run, size_t from, size_t to) {
  auto level = [&](size_t f) { return int{run.Left(f)} + int{run.Right(f)}; };
  size_t firstCrossing = 0, lastCrossing = 0, crossings = 0;
  for (size_t f = from + 1; f < to; ++f) {
    if (level(f - 1) < 0 && level(f) >= 0) {
      if (crossings == 0) firstCrossing = f;
      lastCrossing = f;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return double(crossings - 1) * 44100.0 / double(lastCrossing - firstCrossing);
}

TEST(SongSession, LoopedSquarePlaysAtThePitchOfItsNote) {
  // Notes C-1 (period 856, an odd frequency word), C-2 (428) and C-3 (214)
  // on rows 0, 21 and 42: each an exact octave of the one before.
  test::ModBuilder song = SquareSong();
  song.Orders({0})
      .Cell(0, 0, 0, {.period = 856, .instrument = 1})
      .Cell(0, 21, 0, {.period = 428})
      .Cell(0, 42, 0, {.period = 214});
  const SongRun run(song.Build());
  ASSERT_EQ(run.outcome.stop, StopReason::kOnePass);
  // 32-byte cycle; the voice steps frequency / 1024 bytes per output sample.
  const size_t rowFrames = 44100 * 6 / 50;  // speed 6 at 50 ticks a second
  const struct {
    uint16_t word;
    size_t firstRow;
  } notes[] = {{97, 1}, {194, 22}, {388, 43}};
  for (const auto& note : notes) {
    const double expectedHz = note.word / 1024.0 * 44100.0 / 32.0;
    EXPECT_NEAR(MeasuredHz(run, note.firstRow * rowFrames, (note.firstRow + 19) * rowFrames),
                expectedHz, 0.1)
        << "word " << note.word;
  }
}

// A sine of 32 bytes whose loop ends before the sample does: the byte behind
// the loop (-100) is a sample byte, not the copy of the loop's first one. It
// sounds as the same sine looped to its very end: no step at the wrap, no
// haze above it, and the loop's period is 32 bytes, not 33.
TEST(SongSession, ALoopEndingBeforeItsSampleWrapsWithoutAStep) {
  std::vector<uint8_t> sine(32);
  for (size_t i = 0; i < sine.size(); ++i) {
    sine[i] = static_cast<uint8_t>(static_cast<int8_t>(std::lround(100 * std::sin(2 * M_PI * double(i) / 32))));
  }
  std::vector<uint8_t> longer = sine;
  longer.push_back(static_cast<uint8_t>(-100));
  longer.push_back(0);
  const auto song = [](const std::vector<uint8_t>& data) {
    test::ModBuilder builder("M.K.");
    builder.Instrument(1, {.data = data, .loopStartWords = 0, .loopLengthWords = 16});
    return builder.Orders({0}).Cell(0, 0, 0, {.period = 428, .instrument = 1}).Build();
  };
  const SongRun plain(song(sine), 2 * kNanosecondsPerSecond);
  const SongRun cut(song(longer), 2 * kNanosecondsPerSecond);
  ASSERT_EQ(cut.Frames(), plain.Frames());
  const size_t from = 4410;  // the note's start left out
  const auto span = [&](const SongRun& run) { return test::StereoSpan{run.memory.Audio(), 44100, from, 0}; };
  const auto largestStep = [&](const SongRun& run) {
    int step = 0;
    for (size_t f = from + 1; f < run.Frames(); ++f) step = std::max(step, std::abs(run.Left(f) - run.Left(f - 1)));
    return step;
  };
  const double plainHigh = test::BandLevelDb(span(plain), 1000, 20000);
  EXPECT_NEAR(test::BandLevelDb(span(cut), 1000, 20000), plainHigh, 1.0);
  EXPECT_NEAR(MeasuredHz(cut, from, cut.Frames()), MeasuredHz(plain, from, plain.Frames()), 0.01);
  EXPECT_LE(largestStep(cut), largestStep(plain) * 1.01);
  EXPECT_EQ(cut.memory.Audio(), plain.memory.Audio());
}

TEST(SongSession, OnePassStopsWhenTheSongComesBackToAPlayedRow) {
  test::ModBuilder song = SquareSong();
  song.Orders({0, 1}).Cell(0, 0, 0, {.period = 428, .instrument = 1});
  const SongRun run(song.Build());
  EXPECT_EQ(run.outcome.stop, StopReason::kOnePass);
  EXPECT_EQ(run.outcome.rowsPlayed, 128u);
  ASSERT_EQ(run.rows.size(), 128u);
  // Two patterns of 64 rows at 6 ticks a row; the first tick comes when the
  // timer's running count ends, so time counts from row 0.
  const double tickNs = 1e9 * 23863 / 1193182;
  const double songNs = double(run.outcome.stopTime - run.outcome.startTime);
  EXPECT_NEAR(songNs - double(run.rows[0].songTime), 128 * 6 * tickNs, 1e4);
  EXPECT_NEAR(double(run.Frames()), songNs * 44100 / 1e9, 2);
}

TEST(SongSession, AHaltingRowEndsThePassOneTickLaterAndIsTraced) {
  // F00 on row 5 of the first of two entries: no row ever starts again, so
  // the pass ends after that row's tick instead of at the time limit.
  test::ModBuilder song = SquareSong();
  song.Orders({0, 1}).Cell(0, 0, 0, {.period = 428, .instrument = 1});
  song.Cell(0, 5, 2, {.effect = 0xF, .param = 0});
  const SongRun run(song.Build());
  EXPECT_EQ(run.outcome.stop, StopReason::kHalted);
  EXPECT_EQ(run.outcome.rowsPlayed, 6u);
  ASSERT_EQ(run.rows.size(), 6u);
  EXPECT_EQ(run.rows[5].row, 5);
  EXPECT_NE(host::TraceLine(run.rows[5]).find("--- .. F00"), std::string::npos);
  const double tickNs = 1e9 * 23863 / 1193182;
  const double songNs = double(run.outcome.stopTime - run.outcome.startTime);
  EXPECT_NEAR(songNs - double(run.rows[0].songTime), (5 * 6 + 1) * tickNs, 1e4);
  EXPECT_NEAR(double(run.Frames()), songNs * 44100 / 1e9, 2);
}

TEST(SongSession, SecondsLimitCutsTheSongThere) {
  test::ModBuilder song = SquareSong();
  song.Orders({0}).Cell(0, 0, 0, {.period = 428, .instrument = 1});
  const SongRun run(song.Build(), 2 * kNanosecondsPerSecond + 500'000'000);
  EXPECT_EQ(run.outcome.stop, StopReason::kTimeLimit);
  EXPECT_NEAR(double(run.Frames()), 2.5 * 44100, 2);
}

TEST(SongSession, RowsStartAtTheTimesThatSpeedAndTempoGive) {
  test::ModBuilder song = SquareSong();
  // Speed 3 from row 0; tempo 150 (60 ticks a second) from row 8.
  song.Orders({0}).Cell(0, 0, 0, {.period = 428, .instrument = 1, .effect = 0xF, .param = 3});
  song.Cell(0, 8, 1, {.effect = 0xF, .param = 150});
  const SongRun run(song.Build());
  ASSERT_GE(run.rows.size(), 12u);
  const machine::VirtualTime tick125 = kNanosecondsPerSecond * 23863 / 1193182;
  const machine::VirtualTime tick150 = kNanosecondsPerSecond * 19886 / 1193182;
  const auto since0 = [&](int r) { return double(run.rows[r].songTime - run.rows[0].songTime); };
  for (int r = 0; r <= 8; ++r) {
    EXPECT_NEAR(since0(r), double(r * 3 * tick125), 1e5) << "row " << r;
  }
  // The new divisor takes over when the running count ends: within a tick.
  for (int r = 9; r < 12; ++r) {
    EXPECT_NEAR(since0(r), double(8 * 3 * tick125 + (r - 8) * 3 * tick150), double(tick125))
        << "row " << r;
  }
  EXPECT_NEAR(since0(11) - since0(10), double(3 * tick150), 1e5);
  EXPECT_EQ(run.rows[9].tempo, 150);
  EXPECT_EQ(run.rows[5].speed, 3);
}

TEST(SongSession, NoteOnsetsLandOnTheRowTimesAlsoAfterATempoChange) {
  // A one-shot burst on every fourth row, silence between; tempo 150 (60
  // ticks a second) from row 32 on.
  test::ModBuilder song("M.K.");
  song.Instrument(1, {.data = std::vector<uint8_t>(400, 0x70)});
  song.Orders({0});
  for (int row = 0; row < 64; row += 4) song.Cell(0, row, 0, {.period = 428, .instrument = 1});
  song.Cell(0, 32, 1, {.effect = 0xF, .param = 150});
  const SongRun run(song.Build());
  // The song's sound starts with row 0's first tick: its burst is frame 0.
  std::vector<size_t> onsets;
  if (run.Frames() > 0 && run.Left(0) != 0) onsets.push_back(0);
  for (size_t f = 1; f < run.Frames(); ++f) {
    if (run.Left(f - 1) == 0 && run.Left(f) != 0) onsets.push_back(f);
  }
  ASSERT_EQ(onsets.size(), 16u);
  const double rowAt125 = 6.0 * 23863.0 / 1193182.0 * 44100.0;  // frames
  const double rowAt150 = 6.0 * 19886.0 / 1193182.0 * 44100.0;
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_NEAR(double(onsets[i] - onsets[0]), double(i * 4) * rowAt125, 2.0) << "onset " << i;
  }
  // The new divisor takes over when the running count ends: row 32's first
  // tick still has the old length, and from row 36 on the rows come at the
  // new tempo.
  EXPECT_NEAR(double(onsets[9] - onsets[8]), 4 * rowAt150 + (rowAt125 - rowAt150) / 6, 2.0);
  for (size_t i = 10; i < onsets.size(); ++i) {
    EXPECT_NEAR(double(onsets[i] - onsets[i - 1]), 4 * rowAt150, 2.0) << "onset " << i;
  }
  // The first onset is row 0's start, the song's time 0.
  EXPECT_EQ(run.rows[0].songTime, 0u);
  EXPECT_EQ(onsets[0], 0u);
}

TEST(SongSession, TraceShowsBreaksAndJumpsAsTheSequencerMakesThem) {
  test::ModBuilder song = SquareSong();
  // Entry 0 breaks on row 2 to row 5 of entry 1; entry 1 jumps on row 7 to entry 3.
  song.Orders({0, 1, 2, 3});
  song.Cell(0, 0, 0, {.period = 428, .instrument = 1});
  song.Cell(0, 2, 1, {.effect = 0xD, .param = 0x05});
  song.Cell(1, 7, 2, {.effect = 0xB, .param = 3});
  const SongRun run(song.Build());
  ASSERT_GE(run.rows.size(), 7u);
  const auto at = [&](size_t i) { return std::pair(int(run.rows[i].order), int(run.rows[i].row)); };
  EXPECT_EQ(at(0), std::pair(0, 0));
  EXPECT_EQ(at(2), std::pair(0, 2));
  EXPECT_EQ(at(3), std::pair(1, 5));
  EXPECT_EQ(at(5), std::pair(1, 7));
  EXPECT_EQ(at(6), std::pair(3, 0));
  EXPECT_EQ(run.rows[6].pattern, 3);
  // Entry 3 plays through, then the song wraps to entry 0 row 0: one pass.
  EXPECT_EQ(run.rows.size(), 7u + 63u);

  const std::string first = host::TraceLine(run.rows[0]);
  EXPECT_NE(first.find("order   0  pattern   0  row  0  speed  6  tempo 125"), std::string::npos) << first;
  EXPECT_NE(first.find("| C-2 01 ... | --- .. ..."), std::string::npos) << first;
  EXPECT_NE(host::TraceLine(run.rows[2]).find("--- .. D05"), std::string::npos);
  EXPECT_NE(host::TraceLine(run.rows[5]).find("--- .. B03"), std::string::npos);
}

}  // namespace
