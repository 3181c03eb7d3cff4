// The built-in song as the loader and the scene see it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "assets/asset_build_paths.h"
#include "assets/embedded_assets.h"

namespace {

constexpr int kChannels = 6;
// 20 bytes of title, 31 sample headers of 30 bytes, song length, restart byte, 128 order entries
// and a 4-byte tag: 20 + 930 + 2 + 128 + 4 = 1084.
constexpr size_t kHeaderBytes = 1084;

struct Cell {
  int period, instrument, effect, param;
};

class EmbeddedSongTest : public testing::Test {
 protected:
  static int SongLength() { return songBlob[950]; }
  static int Order(int i) { return songBlob[952 + i]; }
  // The highest pattern number decides how many blocks are stored, and all 128 entries count, not
  // just those within the song length.
  static int PatternCount() {
    int highest = 0;
    for (int i = 0; i < 128; ++i) highest = std::max(highest, Order(i));
    return highest + 1;
  }
  // Unpacks a four-byte cell: the instrument is split over the high nibbles of bytes 0 and 2,
  // around a 12-bit period. Bytes 11 AC 2C 20 (hex) give period 428, instrument 18, effect 12 and
  // param 32.
  static Cell At(int pattern, int row, int channel) {
    const uint8_t* b = songBlob + kHeaderBytes +
                       static_cast<size_t>(((pattern * 64 + row) * kChannels + channel) * 4);
    return {(b[0] & 0x0F) << 8 | b[1], (b[0] & 0xF0) | b[2] >> 4, b[2] & 0x0F, b[3]};
  }
  // n counts from 1. The header holds the length as a big-endian count of two-byte words: 01 00 is
  // 256 words, so 512 bytes.
  static int SampleBytes(int n) {
    const uint8_t* h = songBlob + 20 + 30 * (n - 1);
    return 2 * (h[22] << 8 | h[23]);
  }
};

TEST_F(EmbeddedSongTest, IsASixChannelModuleThatFitsTheLoader) {
  EXPECT_EQ(std::memcmp(songBlob + 1080, "6CHN", 4), 0);
  EXPECT_LT(songBlobSize, 65536u);
  EXPECT_GE(songBlobSize, kHeaderBytes);
  for (int i = 0; i < 128; ++i) EXPECT_LT(Order(i), 128) << "order entry " << i;
  EXPECT_GE(SongLength(), 1);
  EXPECT_LE(SongLength(), 128);
  // Header, every pattern and every sample: exactly the blob.
  size_t total = kHeaderBytes + static_cast<size_t>(PatternCount()) * 64 * kChannels * 4;
  for (int n = 1; n <= 31; ++n) total += static_cast<size_t>(SampleBytes(n));
  EXPECT_EQ(total, songBlobSize);
}

TEST_F(EmbeddedSongTest, SizeIsTheBuiltFilesOwn) {
  std::ifstream in(SAMMALKUU_EMBEDDED_SONG, std::ios::binary);
  std::vector<uint8_t> file(std::istreambuf_iterator<char>(in), {});
  ASSERT_EQ(file.size(), songBlobSize);
  EXPECT_EQ(std::memcmp(file.data(), songBlob, file.size()), 0);
}

TEST_F(EmbeddedSongTest, InstrumentsAreSoundAndLoopInsideTheirSamples) {
  int used = 0;
  for (int n = 1; n <= 31; ++n) {
    const uint8_t* h = songBlob + 20 + 30 * (n - 1);
    int length = SampleBytes(n);
    int loopStart = 2 * (h[26] << 8 | h[27]);
    int loopLength = 2 * (h[28] << 8 | h[29]);
    if (length == 0) continue;
    ++used;
    SCOPED_TRACE(testing::Message() << "instrument " << n);
    EXPECT_LE(h[25], 64) << "volume";
    EXPECT_LE(h[24], 15) << "finetune";
    // A loop length of one word, 2 bytes, is the format's way of saying no loop, so only longer
    // ones are checked.
    if (loopLength > 2) {
      EXPECT_LE(loopStart + loopLength, length);
    }
  }
  EXPECT_GE(used, 5);
  // Every note names a table period and an instrument that has a sample.
  for (int p = 0; p < PatternCount(); ++p) {
    for (int r = 0; r < 64; ++r) {
      for (int c = 0; c < kChannels; ++c) {
        Cell cell = At(p, r, c);
        if (cell.instrument) {
          EXPECT_GT(SampleBytes(cell.instrument), 0) << p << "/" << r << "/" << c;
        }
      }
    }
  }
}

TEST_F(EmbeddedSongTest, UsesThePlayersExpressiveEffects) {
  std::array<int, 16> uses{};
  bool arpeggio = false;
  for (int p = 0; p < PatternCount(); ++p) {
    for (int r = 0; r < 64; ++r) {
      for (int c = 0; c < kChannels; ++c) {
        Cell cell = At(p, r, c);
        // Effect 0 with param 0 is an empty effect column; only a non-zero param makes it an
        // arpeggio.
        if (cell.effect == 0 && cell.param != 0) arpeggio = true;
        if (cell.effect || cell.param) ++uses[static_cast<size_t>(cell.effect)];
      }
    }
  }
  EXPECT_TRUE(arpeggio);
  // Effects 5 and 6 combine a volume slide with portamento or vibrato, so each counts in two of
  // these groups.
  EXPECT_GT(uses[4] + uses[6], 0) << "vibrato";
  EXPECT_GT(uses[1] + uses[2] + uses[3] + uses[5], 0) << "portamento";
  EXPECT_GT(uses[10] + uses[5] + uses[6], 0) << "volume slide";
  EXPECT_GT(uses[12], 0) << "set volume";
  EXPECT_GT(uses[11] + uses[13], 0) << "position jump or pattern break";
}

TEST_F(EmbeddedSongTest, SustainedInstrumentsLoopWithoutASeam) {
  // Samples follow the patterns back to back, so the pointer must move past every instrument,
  // looped or not, to stay in step with n.
  const uint8_t* sample = songBlob + kHeaderBytes + static_cast<size_t>(PatternCount()) * 64 * kChannels * 4;
  int looped = 0;
  for (int n = 1; n <= 31; ++n) {
    const uint8_t* h = songBlob + 20 + 30 * (n - 1);
    int loopStart = 2 * (h[26] << 8 | h[27]);
    int loopLength = 2 * (h[28] << 8 | h[29]);
    if (loopLength > 2) {
      ++looped;
      auto at = [&](int i) { return static_cast<int>(static_cast<int8_t>(sample[i])); };
      std::vector<int> steps;
      for (int i = loopStart; i + 1 < loopStart + loopLength; ++i) steps.push_back(std::abs(at(i + 1) - at(i)));
      std::sort(steps.begin(), steps.end());
      // The step that about 95 percent of the loop's steps do not exceed. A loop longer than 2
      // bytes has at least 4, so 3 steps, and the index 3 * 95 / 100 = 2 is valid.
      int usual = steps[steps.size() * 95 / 100];
      int seam = std::abs(at(loopStart) - at(loopStart + loopLength - 1));
      EXPECT_LE(seam, usual) << "instrument " << n << " jumps at its loop";
    }
    sample += SampleBytes(n);
  }
  EXPECT_GE(looped, 3) << "bass, pads and lead sustain";
}

// Plays the song's position through the sequencer's rules, one tick at a
// time, the way the scene sees it: the scene ends on the first tick after
// 1500 at which the row is 62 or more.
TEST_F(EmbeddedSongTest, TheSceneEndsAsTheMusicArrivesAtItsEnd) {
  // These locals mirror the player state and follow PlayerTick's order of steps; a change of the
  // rules there has to be repeated here.
  int currentOrder = 0, currentRow = 0, nextOrder = 0, nextRow = 0, tick = 0, speed = 6;
  bool jumpPending = false;
  int endTick = -1, endOrder = -1;
  // The cap ends the loop for a song that never reaches the condition; endOrder then stays -1 and
  // the comparison below fails.
  for (int call = 1; call < 5000 && endTick < 0; ++call) {
    if (currentOrder >= SongLength()) nextOrder = 0;
    currentOrder = nextOrder;
    currentRow = nextRow;
    if (speed > 0 && tick >= speed) {
      tick = 0;
      if (!jumpPending) ++currentRow;
      if (currentRow > 63) {
        ++currentOrder;
        currentRow = 0;
        if (currentOrder >= SongLength()) currentOrder = 0;
      }
    }
    nextOrder = currentOrder;
    nextRow = currentRow;
    ASSERT_GT(speed, 0) << "the song halts";
    if (++tick == 1) {
      jumpPending = false;
      for (int c = 0; c < kChannels; ++c) {
        Cell cell = At(Order(currentOrder), currentRow, c);
        if (cell.effect == 11 && cell.param < PatternCount()) {
          nextOrder = cell.param;
          nextRow = 0;
          jumpPending = true;
        } else if (cell.effect == 13) {
          nextOrder = currentOrder + 1;
          // The break row is written as two decimal digits in hex nibbles: 0x32 means row 3 * 10 +
          // 2 = 32, not 50.
          nextRow = (cell.param >> 4) * 10 + (cell.param & 15);
          jumpPending = true;
        } else if (cell.effect == 15) {
          ASSERT_TRUE(cell.param <= 32 || cell.param == 125) << "the scene counts ticks at tempo 125";
          // A speed of 0 is caught by the assertion on the next tick; 125 is a tempo and leaves
          // the speed alone.
          if (cell.param <= 32) speed = cell.param;
        }
      }
    }
    if (call > 1500 && currentRow >= 62) {
      endTick = call;
      endOrder = currentOrder;
    }
  }
  EXPECT_EQ(endOrder, SongLength() - 1) << "the scene ends inside the last order entry";
  EXPECT_LE(endTick, 1530);
}

}  // namespace
