/*
 * Checks how four-byte file cells become PatternCell fields, and how the blocks for a whole song
 * are counted, taken and filled. The first fixture calls ConvertPattern directly on one block it
 * owns, setting by hand the channel count and stream position the header step would supply. The
 * second runs the header step and LoadPatterns on a simulated machine, so heap use can be checked
 * too. Both work on global loader state, which has to be reset before each load.
 */
#include "modload/pattern_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "modload/loader.h"
#include "modload/module_header.h"
#include "platform/heap.h"
#include "support/mod_builder.h"
#include "support/test_machine.h"

namespace {

// The block belongs to the fixture and is lent to the global pattern table, so no heap or machine
// is needed.
class ConvertPatternTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetLoaderData();
    ResetModuleHeaderData();
    ResetPatternData();
    // The 0xAB fill marks bytes that the conversion leaves alone. Row numbers used as test data
    // stop at 63, so they cannot be mistaken for it.
    std::memset(&block, 0xAB, sizeof block);
    patterns[0] = &block;
  }
  // The global table must not keep an address inside a fixture that is about to be destroyed.
  void TearDown() override { patterns[0] = nullptr; }

  // Converts pattern 0 of the image, from where the header step leaves the stream.
  void Convert(const test::ModBuilder& builder) {
    song = builder.Build();
    // ReadModuleHeader is not run here, so the channel count has to be set before ConvertPattern.
    channelCount = static_cast<uint8_t>(builder.Channels());
    StreamOpen(stream, song.data(), static_cast<uint16_t>(song.size()));
    StreamSeek(stream, static_cast<uint16_t>(builder.HeaderBytes()));
    ConvertPattern(stream, 0);
  }

  Pattern block;
  std::vector<uint8_t> song;
  MemoryStream stream{};
};

// The first four fields are the file's bytes, the rest the expected result. In 13 58 A4 20 the low
// nibble of b0 and all of b1 give period 0x358 = 856. The high nibbles of b0 and b2 give
// instrument 0x1A = 26, the low nibble of b2 gives effect 4, and b3 is the parameter, 32.
struct CellCase {
  uint8_t b0, b1, b2, b3;
  uint16_t period;
  uint8_t note, instrument, effect, param;
};

// Notes count from 1, and 0 means none: 856 is note 1, and half of it, 428, is note 13, twelve
// notes higher. A period that matches no note is still kept in the cell.
TEST_F(ConvertPatternTest, UnpacksFileCells) {
  const CellCase cases[] = {
      {0x13, 0x58, 0xA4, 0x20, 856, 1, 26, 4, 32},
      {0x00, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0},
      {0x00, 0x38, 0x00, 0x00, 56, 48, 0, 0, 0},      // the table's last entry
      {0x00, 0x39, 0x10, 0x00, 57, 0, 1, 0, 0},       // between 60 and 56: no note
      {0x03, 0x52, 0x00, 0x00, 850, 0, 0, 0, 0},      // a finetune-1 period only
      {0x0F, 0xFF, 0x0F, 0xFF, 4095, 0, 0, 15, 255},  // all period and effect bits
      {0x10, 0xD6, 0xFC, 0x40, 214, 25, 31, 12, 64},  // the highest instrument
      // Chosen here: a number beyond the 32 records is no instrument.
      {0x20, 0x00, 0x0A, 0x01, 0, 0, 0, 10, 1},
      {0xF1, 0xAC, 0xF3, 0x07, 428, 13, 0, 3, 7},
  };
  test::ModBuilder builder("M.K.");
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    const CellCase& c = cases[i];
    // Case i sits in row i, channel i % 4, so the cases also exercise different columns.
    builder.RawCell(0, i, i % 4, c.b0, c.b1, c.b2, c.b3);
  }
  Convert(builder);
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    SCOPED_TRACE(i);
    const CellCase& c = cases[i];
    const PatternCell& cell = block.cells[i][i % 4];
    EXPECT_EQ(cell.period, c.period);
    EXPECT_EQ(cell.note, c.note);
    EXPECT_EQ(cell.instrument, c.instrument);
    EXPECT_EQ(cell.effect, c.effect);
    EXPECT_EQ(cell.param, c.param);
  }
}

TEST_F(ConvertPatternTest, FourChannelSongLeavesCells4To7Alone) {
  test::ModBuilder builder("M.K.");
  for (int row = 0; row < kPatternRows; ++row) {
    for (int c = 0; c < 4; ++c) builder.Cell(0, row, c, {.period = 428, .param = uint8_t(row)});
  }
  Convert(builder);
  for (int row = 0; row < kPatternRows; ++row) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(block.cells[row][c].period, 428);
      EXPECT_EQ(block.cells[row][c].param, row);
    }
    for (int c = 4; c < kPatternChannels; ++c) {
      // Comparing raw bytes rather than fields catches a write anywhere in the cell.
      const auto* bytes = reinterpret_cast<const uint8_t*>(&block.cells[row][c]);
      for (size_t i = 0; i < sizeof(PatternCell); ++i) ASSERT_EQ(bytes[i], 0xAB) << row << c;
    }
  }
  // One pattern takes 64 rows x 4 channels x 4 bytes = 1024 bytes after the 1084 that precede the
  // patterns.
  EXPECT_EQ(stream.position, 1084 + 1024);
}

TEST_F(ConvertPatternTest, CellsOfWiderSongsGoToTheirChannels) {
  for (const char* tag : {"6CHN", "7CHN", "8CHN"}) {
    SCOPED_TRACE(tag);
    // Refills the block with 0xAB and resets the globals, so no tag sees cells left by the one
    // before.
    SetUp();
    test::ModBuilder builder(tag);
    const int channels = builder.Channels();
    for (int row = 0; row < kPatternRows; ++row) {
      for (int c = 0; c < channels; ++c) {
        // The instrument names the channel and the parameter the row, so a cell that lands in the
        // wrong place shows which one it was.
        builder.Cell(0, row, c, {.instrument = uint8_t(c + 1), .param = uint8_t(row)});
      }
    }
    Convert(builder);
    for (int row = 0; row < kPatternRows; ++row) {
      for (int c = 0; c < channels; ++c) {
        ASSERT_EQ(block.cells[row][c].instrument, c + 1) << row;
        ASSERT_EQ(block.cells[row][c].param, row) << c;
      }
      if (channels < kPatternChannels) {
        ASSERT_EQ(block.cells[row][7].param, 0xAB);
      }
    }
    EXPECT_EQ(stream.position, 1084 + 256 * channels);
  }
}

class LoadPatternsTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetLoaderData();
    ResetModuleHeaderData();
    ResetPatternData();
  }
  // The blocks go back with the test's machine.
  void TearDown() override { ResetPatternData(); }

  // The header step and LoadPatterns, as LoadModule runs them.
  void Load(const test::ModBuilder& builder) {
    // A failed ASSERT in this helper ends only the helper; the calling test goes on to its own
    // checks.
    song = builder.Build();
    StreamOpen(stream, song.data(), static_cast<uint16_t>(song.size()));
    StreamRead(stream, loadBuffer, kModHeaderBytes);
    ReadModuleHeader(stream);
    ASSERT_EQ(loadError, kLoadErrorNone);
    LoadPatterns(stream);
  }

  // Counts table entries that are not null, whatever their position, so a block left behind by a
  // failed load is found too.
  int BlocksHeld() const {
    int held = 0;
    for (const Pattern* p : patterns) held += p != nullptr;
    return held;
  }

  std::vector<uint8_t> song;
  MemoryStream stream{};
};

// The count is the highest entry plus one, taken over the whole order table. With song length 2
// and a 3 at position 90, four patterns are still loaded.
TEST_F(LoadPatternsTest, PatternCountComesFromAll128Entries) {
  struct Case {
    const char* what;
    int position;
    uint8_t pattern;
    uint8_t songLength;
    uint16_t patternCount;
  };
  for (const Case& c : {Case{"all zeros", 0, 0, 1, 1}, Case{"127 in the middle", 64, 127, 100, 128},
                        Case{"127 last", 127, 127, 128, 128},
                        Case{"only beyond the song length", 90, 3, 2, 4}}) {
    SCOPED_TRACE(c.what);
    test::TestMachine pc;
    // Each case has its own machine, so the table is reset before the load and again before that
    // machine and its blocks go away.
    SetUp();
    Load(test::ModBuilder("M.K.").SongLength(c.songLength).Order(c.position, c.pattern));
    EXPECT_EQ(loadError, kLoadErrorNone);
    EXPECT_EQ(patternCount, c.patternCount);
    EXPECT_EQ(BlocksHeld(), c.patternCount);
    EXPECT_EQ(pc.pc.HeapBytesInUse(), c.patternCount * sizeof(Pattern));
    TearDown();
  }
}

TEST_F(LoadPatternsTest, EntryOf128OrMoreTakesNoBlock) {
  for (uint8_t bad : {uint8_t{128}, uint8_t{255}}) {
    for (int position : {0, 127}) {
      SCOPED_TRACE(testing::Message() << int{bad} << " at " << position);
      test::TestMachine pc;
      SetUp();
      // A marker value: a rejected order table must leave the earlier count untouched.
      patternCount = 7;
      // The valid entry 5 would call for six blocks, so holding none shows that the table is
      // checked before anything is allocated. Position 127 lies beyond the song length of 1 and is
      // rejected all the same.
      Load(test::ModBuilder("M.K.").SongLength(1).Order(1, 5).Order(position, bad));
      EXPECT_EQ(loadError, kLoadErrorBadOrder);
      EXPECT_EQ(patternCount, 7);
      EXPECT_EQ(BlocksHeld(), 0);
      EXPECT_EQ(pc.pc.HeapBytesInUse(), 0u);
    }
  }
}

TEST_F(LoadPatternsTest, EachPatternGoesToItsOwnBlock) {
  test::TestMachine pc;
  test::ModBuilder builder("6CHN");
  // Patterns lie in the file by number, not in playing order, so the shuffled order list must not
  // affect which block gets which data.
  builder.Orders({2, 0, 1});
  for (int p = 0; p < 3; ++p) {
    builder.Cell(p, 0, 0, {.period = 856, .instrument = uint8_t(p + 1)});
    // Row 63, channel 5 is the last cell of a six-channel pattern. Together with the first cell it
    // shows that each pattern starts and ends at the right byte.
    builder.Cell(p, 63, 5, {.effect = 0xF, .param = uint8_t(0x10 + p)});
  }
  Load(builder);
  ASSERT_EQ(patternCount, 3);
  for (int p = 0; p < 3; ++p) {
    ASSERT_NE(patterns[p], nullptr);
    EXPECT_EQ(patterns[p]->cells[0][0].instrument, p + 1);
    EXPECT_EQ(patterns[p]->cells[0][0].note, 1);
    EXPECT_EQ(patterns[p]->cells[63][5].param, 0x10 + p);
  }
  EXPECT_EQ(stream.position, 1084 + 3 * 6 * 256);
}

TEST_F(LoadPatternsTest, HeapThatRunsOutAtPattern5Of9KeepsNoBlock) {
  machine::MachineConfig config = test::DefaultTestConfig();
  // Room for patterns 0 to 4; the 100 bytes left over are too few for a sixth block.
  config.heapBytes = 5 * sizeof(Pattern) + 100;
  test::TestMachine pc(config);
  Load(test::ModBuilder("M.K.").Orders({0, 8}));
  EXPECT_EQ(loadError, kLoadErrorNoPatternMemory);
  // Unlike a bad order table, running out of memory leaves the new count in place: the highest
  // entry 8 gives 9.
  EXPECT_EQ(patternCount, 9);
  EXPECT_EQ(BlocksHeld(), 0);
  EXPECT_EQ(pc.pc.HeapBytesInUse(), 0u);
  EXPECT_TRUE(HeapCanAllocate(5 * sizeof(Pattern)));
}

}  // namespace
