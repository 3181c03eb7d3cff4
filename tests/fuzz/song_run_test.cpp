// The song fuzzer's run, on the kinds of song it starts from: each loads (or
// fails to load) and plays its ticks through the whole timer chain, and every
// one leaves no pattern block held and the timer vector as it found it. Under
// the sanitizer build this is also the whole load-and-play path on hostile
// songs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assets/embedded_assets.h"
#include "modload/loader.h"
#include "support/mod_builder.h"
#include "support/song_run.h"

namespace test {
namespace {

struct HostileSong {
  std::string name;
  std::vector<uint8_t> bytes;
  uint16_t loadError;
};

std::vector<HostileSong> HostileSongs() {
  std::vector<uint8_t> cut = ModBuilder("8CHN")
                                 .Instrument(1, {.data = SampleRamp(3000), .loopLengthWords = 700})
                                 .Orders({0, 1, 2})
                                 .Cell(1, 5, 7, {.period = 113, .instrument = 1, .effect = 0xF, .param = 1})
                                 .Build();
  cut.resize(1084 + 8 * 256 + 100);  // inside the second pattern
  // Every sample at its longest: far more card memory than the 65535 bytes
  // hold, placed bank after bank from zeros.
  ModBuilder longSamples("M.K.");
  for (int n = 1; n <= 31; ++n) {
    longSamples.Instrument(n, {.lengthWords = 0xFFFF, .loopStartWords = 0x7000, .loopLengthWords = 0x2000});
  }
  longSamples.Cell(0, 0, 0, {.period = 856, .instrument = 31, .effect = 0x9, .param = 0xFF});
  std::vector<uint8_t> full = longSamples.Build();
  full.resize(UINT16_MAX);
  std::vector<uint8_t> manyPatterns = ModBuilder("M.K.").Order(127, 127).Build();
  manyPatterns.resize(UINT16_MAX);
  return {
      {"builtInSong", {songBlob, songBlob + songBlobSize}, kLoadErrorNone},
      {"empty", {}, kLoadErrorNone},
      {"cutInsideThePatterns", cut, kLoadErrorNone},
      {"longestSamples", full, kLoadErrorNone},
      {"nineChannels", ModBuilder("9CHN").Build(), kLoadErrorTooManyChannels},
      {"order128", ModBuilder("M.K.").Order(100, 128).Build(), kLoadErrorBadOrder},
      // With the frame buffers taken, 384 KB holds 86 of the 128 pattern blocks.
      {"moreBlocksThanTheHeapHolds", manyPatterns, kLoadErrorNoPatternMemory},
  };
}

TEST(SongRun, HostileSongsPlayTheirTicksAndGiveEverythingBack) {
  SongRunOptions options;
  options.heapBytes = 384 * 1024;
  for (const HostileSong& song : HostileSongs()) {
    SCOPED_TRACE(song.name);
    const SongRunResult result = RunSong(song.bytes.data(), song.bytes.size(), options);
    EXPECT_EQ(result.loadError, song.loadError);
    EXPECT_GE(result.ticksPlayed, options.ticks);
    EXPECT_EQ(result.heapBytesHeldAfterUnload, 0u);
    EXPECT_TRUE(result.timerVectorRestored);
  }
}

// The smallest PC the fuzzer tries: a heap that barely holds the frame
// buffers and the smallest card. What loads and what fails changes; that
// everything comes back does not.
TEST(SongRun, HostileSongsOnTheSmallestPcGiveEverythingBack) {
  SongRunOptions options;
  options.heapBytes = 140 * 1024;
  options.gusMemoryBytes = 256 * 1024;
  options.ticks = 500;
  for (const HostileSong& song : HostileSongs()) {
    SCOPED_TRACE(song.name);
    const SongRunResult result = RunSong(song.bytes.data(), song.bytes.size(), options);
    EXPECT_GE(result.ticksPlayed, options.ticks);
    EXPECT_EQ(result.heapBytesHeldAfterUnload, 0u);
    EXPECT_TRUE(result.timerVectorRestored);
  }
}

}  // namespace
}  // namespace test
