/*
 * Runs whole songs through LoadModule and UnloadModule on a simulated machine and checks what they
 * leave in the global song tables, on the heap and in the sound card's memory. Songs come from a
 * builder or from the built-in blob. The results are globals, so table-driven tests call SetUp
 * again for each case and unload at its end. Card contents are compared with the song's own bytes,
 * and a port trace shows whether a failed load wrote samples at all.
 */
#include "modload/loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "assets/embedded_assets.h"
#include "gus/gf1.h"
#include "gus/sample_memory.h"
#include "modload/module_header.h"
#include "modload/pattern_conversion.h"
#include "platform/machine/gf1_card.h"
#include "player/player_state.h"
#include "support/sound_side.h"
#include "support/mod_builder.h"
#include "support/test_machine.h"

namespace {

// Port tracing has to be on, because DramWrites counts its entries in the trace. The heap size is
// a parameter so that a test can make the pattern blocks run out.
machine::MachineConfig Config(uint32_t heapBytes = 512 * 1024) {
  machine::MachineConfig config = test::DefaultTestConfig();
  config.tracePorts = true;
  config.heapBytes = heapBytes;
  return config;
}

// A machine with the card found and reset and the player initialised, as
// Main has it when it loads the song.
class LoaderTest : public testing::Test {
 protected:
  explicit LoaderTest(uint32_t heapBytes = 512 * 1024) : pc(Config(heapBytes)) {}

  // The trace is cleared after the bring-up, so that later counts hold only what the load itself
  // wrote.
  void SetUp() override {
    test::BringUpSoundSide();
    pc.host.ClearTrace();
  }

  // The song in a block of exactly its size, so that any read beyond it is
  // caught by the address sanitizer.
  void Load(const std::vector<uint8_t>& image) {
    // The buffer stays alive until the next Load or the end of the test. The size is passed on in
    // 16 bits, so an image must not exceed 65535 bytes.
    song = std::make_unique<uint8_t[]>(image.size());
    if (!image.empty()) std::memcpy(song.get(), image.data(), image.size());
    LoadModule(song.get(), static_cast<uint16_t>(image.size()));
  }

  uint8_t Card(int32_t address) { return pc.pc.Gf1()->PeekMemory(static_cast<uint32_t>(address)); }

  // Counts the writes to the card's data port since the trace was last cleared; zero means that no
  // sample byte was sent.
  int DramWrites() const {
    int writes = 0;
    for (const machine::PortAccess& access : pc.host.Trace()) {
      writes += access.write && access.port == gusDramPort;
    }
    return writes;
  }

  int BlocksHeld() const {
    int held = 0;
    for (const Pattern* p : patterns) held += p != nullptr;
    return held;
  }

  // Compares whole records byte by byte, so a leftover name or card address counts as well as a
  // length.
  bool RecordsClear() const {
    static const Instrument kClear{};
    for (const Instrument& record : instruments) {
      if (std::memcmp(&record, &kClear, sizeof record) != 0) return false;
    }
    return true;
  }

  test::TestMachine pc;
  std::unique_ptr<uint8_t[]> song;
};

// Three samples: a plain one, a looping one of more than one block, and one
// that loops to its very end; two patterns, one beyond the song length.
test::ModBuilder ThreeSampleSong() {
  // Loop values are in words and sample sizes in bytes. Sample 2 loops from byte 200 to 800, well
  // inside its 5000 bytes; sample 4 loops from 16 to 64, which is its full length. Order 20 lies
  // behind the song length of 2 but still makes pattern 2 count.
  test::ModBuilder builder("M.K.");
  builder.Orders({1, 0})
      .Order(20, 2)
      .Instrument(1, {.data = test::SampleRamp(300, 1), .volume = 40})
      .Instrument(2, {.data = test::SampleRamp(5000, 2), .loopStartWords = 100, .loopLengthWords = 300})
      .Instrument(4, {.data = test::SampleRamp(64, 3), .loopStartWords = 8, .loopLengthWords = 24})
      .Cell(1, 0, 0, {.period = 428, .instrument = 2, .effect = 0xC, .param = 32});
  return builder;
}

TEST_F(LoaderTest, LoadsPatternsInstrumentsAndSamples) {
  const test::ModBuilder builder = ThreeSampleSong();
  const std::vector<uint8_t> image = builder.Build();
  Load(image);
  ASSERT_EQ(loadError, kLoadErrorNone);
  EXPECT_EQ(instrumentCount, 31);
  EXPECT_EQ(channelCount, 4);
  EXPECT_EQ(songLength, 2);
  EXPECT_EQ(patternCount, 3);
  EXPECT_EQ(BlocksHeld(), 3);
  // The heap holds the three pattern blocks and nothing else, so the loader keeps no other
  // allocation.
  EXPECT_EQ(pc.pc.HeapBytesInUse(), 3 * sizeof(Pattern));
  // Period 428 is half of 856, one octave higher, which makes it note 13 when 856 is note 1.
  EXPECT_EQ(patterns[1]->cells[0][0].note, 13);
  EXPECT_EQ(patterns[1]->cells[0][0].instrument, 2);

  // Records 0, 3 and 5..31 take two bytes each; samples 2 and 4 loop.
  const int32_t total = 300 + 5000 + 64;
  // The pointer starts at 16; 32 records add 2 bytes each, the samples 5364, and the two loops one
  // byte each: 16 + 64 + 5364 + 2 = 5446.
  EXPECT_EQ(gusMemoryPointer, 16 + 64 + total + 2);
  // The two bytes of a record come before its sample, so the empty record 0 stands at 16 + 2 = 18
  // and sample 1 at 18 + 0 + 2 = 20.
  EXPECT_EQ(sampleAddresses[0], 18);
  EXPECT_EQ(sampleAddresses[1], 20);
  EXPECT_EQ(sampleAddresses[2], 20 + 300 + 2);
  // Sample 2 loops, so one more byte lies between its 5000 bytes and the two of record 3.
  EXPECT_EQ(sampleAddresses[3], 20 + 300 + 2 + 5000 + 1 + 2);
  EXPECT_EQ(sampleAddresses[4], sampleAddresses[3] + 2);
  for (int n = 0; n < kInstrumentRecords; ++n) {
    EXPECT_EQ(instruments[n].cardAddress, sampleAddresses[n]) << n;
  }
  for (int n : {1, 2, 4}) {
    SCOPED_TRACE(n);
    const uint32_t offset = builder.SampleOffset(n);
    bool same = true;
    // The loop repair has overwritten the byte behind a loop that ends inside.
    const int32_t repaired = instruments[n].loopEnd > 2 ? instruments[n].loopEnd + 1 : -1;
    // For sample 2 the byte at 801 is skipped. For sample 4 the repaired index is 65, beyond its
    // 64 bytes, so every byte is compared.
    for (int32_t i = 0; i < instruments[n].length && same; ++i) {
      same = i == repaired || Card(sampleAddresses[n] + i) == image[offset + i];
    }
    EXPECT_TRUE(same);
  }
  const int32_t s2 = sampleAddresses[2];
  // The byte at the loop start, offset 200, is found twice more: directly behind the sample and
  // one past the loop end at 800.
  EXPECT_EQ(Card(s2 + 5000), image[builder.SampleOffset(2) + 200]);
  EXPECT_EQ(Card(s2 + 801), image[builder.SampleOffset(2) + 200]);
}

// The end pointer must follow the formula for either layout, for any tested channel count, and
// with no or all 31 records looping. The last case gives 16 + 64 + 3100 + 31 = 3211.
TEST_F(LoaderTest, FinalPointerIs16Plus64PlusLengthsPlusLoops) {
  struct Case {
    const char* what;
    test::ModBuilder builder;
    int32_t total;
    int32_t loops;
  };
  test::ModBuilder untagged = test::ModBuilder::Untagged();
  untagged.Instrument(15, {.data = test::SampleRamp(4096), .loopLengthWords = 2048});
  test::ModBuilder wide("8CHN");
  wide.Orders({3}).Instrument(31, {.data = test::SampleRamp(10)});
  test::ModBuilder looping("M.K.");
  for (int n = 1; n <= 31; ++n) {
    looping.Instrument(n, {.data = test::SampleRamp(100), .loopStartWords = 10, .loopLengthWords = 5});
  }
  // A loop that would start behind the sample's end is dropped: no repair byte.
  test::ModBuilder pastTheEnd("M.K.");
  pastTheEnd.Instrument(1, {.data = test::SampleRamp(100), .loopStartWords = 200, .loopLengthWords = 10});
  const Case cases[] = {{"empty song", test::ModBuilder("M.K."), 0, 0},
                        {"loop start beyond the length", pastTheEnd, 100, 0},
                        {"15 instruments", untagged, 4096, 1},
                        {"8 channels", wide, 10, 0},
                        {"every record loops", looping, 3100, 31}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Brings the card and the player up afresh, so that no case starts from the pointer or the
    // tables of the one before.
    SetUp();
    Load(c.builder.Build());
    EXPECT_EQ(loadError, kLoadErrorNone);
    EXPECT_EQ(gusMemoryPointer, 16 + 64 + c.total + c.loops);
    EXPECT_EQ(gusBankBase, 0);
    UnloadModule();
  }
}

TEST_F(LoaderTest, LoadStartsInTheFirstBank) {
  // Stands for a bank left selected by earlier use; the load must go back to bank 0 by itself, or
  // the samples would land higher up.
  gusBankBase = 0x40000;
  Load(ThreeSampleSong().Build());
  EXPECT_EQ(gusBankBase, 0);
  EXPECT_EQ(sampleAddresses[1], 20);
}

TEST_F(LoaderTest, FailedLoadsStopBeforeTheSamples) {
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    uint16_t error;
    uint8_t channels;  // channelCount afterwards
    uint16_t patternCount;
  };
  // The two cases fail at different depths. Nine channels are refused before the channel count is
  // stored, so it stays 0; the bad order is found after it, so the 6 remains. Neither gets as far
  // as counting patterns.
  const Case cases[] = {
      {"9 channels", test::ModBuilder("9CHN").Instrument(1, {.data = {1, 2}}).Build(),
       kLoadErrorTooManyChannels, 0, 0},
      {"order 128", test::ModBuilder("6CHN").Order(100, 128).Instrument(1, {.data = {1, 2}}).Build(),
       kLoadErrorBadOrder, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Load(c.image);
    EXPECT_EQ(loadError, c.error);
    EXPECT_EQ(channelCount, c.channels);
    EXPECT_EQ(patternCount, c.patternCount);
    EXPECT_EQ(BlocksHeld(), 0);
    EXPECT_EQ(pc.pc.HeapBytesInUse(), 0u);
    EXPECT_EQ(DramWrites(), 0);  // the card memory is untouched
    EXPECT_EQ(gusMemoryPointer, 16);

    // Unloading after a failed load must work too, and must leave the same empty state as after a
    // good one.
    UnloadModule();
    EXPECT_EQ(gusMemoryPointer, 16);
    EXPECT_EQ(gusBankBase, 0);
    EXPECT_TRUE(RecordsClear());
  }
}

class LoaderShortHeapTest : public LoaderTest {
 protected:
  // Pattern 8 in the song below calls for nine blocks, which this heap cannot hold, so allocation
  // fails after some blocks have been handed out.
  LoaderShortHeapTest() : LoaderTest(5 * sizeof(Pattern) + 100) {}
};

TEST_F(LoaderShortHeapTest, HeapThatRunsOutKeepsNoBlockAndPlacesNoSample) {
  Load(test::ModBuilder("M.K.").Orders({8, 0}).Instrument(1, {.data = {1, 2}}).Build());
  EXPECT_EQ(loadError, kLoadErrorNoPatternMemory);
  // The count of patterns is known before any block is requested, and it keeps its value although
  // all blocks are given back. Code that walks the patterns cannot rely on this count alone.
  EXPECT_EQ(patternCount, 9);
  EXPECT_EQ(BlocksHeld(), 0);
  EXPECT_EQ(pc.pc.HeapBytesInUse(), 0u);
  // The instrument table has already been filled when the pattern memory runs out.
  EXPECT_EQ(instruments[1].length, 2);
  EXPECT_EQ(DramWrites(), 0);
  UnloadModule();
  EXPECT_EQ(pc.pc.HeapBytesInUse(), 0u);
}

// No UnloadModule comes between the two loads, so LoadModule itself has to clear the code left by
// the first.
TEST_F(LoaderTest, SecondLoadStartsWithAClearedCode) {
  Load(test::ModBuilder("M.K.").Order(0, 200).Build());
  ASSERT_EQ(loadError, kLoadErrorBadOrder);
  Load(ThreeSampleSong().Build());
  EXPECT_EQ(loadError, kLoadErrorNone);
  EXPECT_EQ(BlocksHeld(), 3);
}

TEST_F(LoaderTest, UnloadReleasesEverythingAndCanBeRepeated) {
  UnloadModule();  // without a load
  EXPECT_EQ(pc.pc.HeapBytesInUse(), 0u);
  EXPECT_EQ(gusMemoryPointer, 16);

  const std::vector<uint8_t> image = ThreeSampleSong().Build();
  Load(image);
  ASSERT_EQ(loadError, kLoadErrorNone);
  const int32_t firstAddress = sampleAddresses[2];
  const int32_t firstEnd = gusMemoryPointer;
  // Moves the bank away from 0, so that the check after the unload shows a real reset.
  gusBankBase = 0x40000;
  UnloadModule();
  EXPECT_EQ(BlocksHeld(), 0);
  EXPECT_EQ(pc.pc.HeapBytesInUse(), 0u);
  EXPECT_TRUE(RecordsClear());
  EXPECT_EQ(gusMemoryPointer, 16);
  EXPECT_EQ(gusBankBase, 0);
  // Left as they are for whoever reads them next.
  EXPECT_EQ(patternCount, 3);
  EXPECT_EQ(orders[0], 1);
  EXPECT_EQ(songLength, 2);
  EXPECT_EQ(sampleAddresses[2], firstAddress);

  UnloadModule();  // twice in a row
  EXPECT_EQ(pc.pc.HeapBytesInUse(), 0u);
  EXPECT_TRUE(RecordsClear());

  // The same song must land at the same addresses again; a pointer not wound back would shift
  // every sample.
  Load(image);
  EXPECT_EQ(loadError, kLoadErrorNone);
  EXPECT_EQ(sampleAddresses[1], 20);
  EXPECT_EQ(sampleAddresses[2], firstAddress);
  EXPECT_EQ(gusMemoryPointer, firstEnd);
  UnloadModule();
}

TEST_F(LoaderTest, SongShorterThanItsHeaderClaimsLoadsWithoutAnError) {
  const test::ModBuilder builder = ThreeSampleSong();
  const std::vector<uint8_t> whole = builder.Build();
  struct Case {
    const char* what;
    size_t bytes;
  };
  // The cuts fall in each part of the file in turn. A pattern of 4 channels takes 1024 bytes, so
  // 1500 bytes behind the header end inside the second of the three patterns.
  const Case cases[] = {
      {"nothing", 0},
      {"inside the header", 500},
      {"before the tag", 1080},
      {"inside the patterns", 1084 + 1500},
      {"inside the samples", builder.SampleOffset(2) + 2000},
      {"one byte short", whole.size() - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Load(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(c.bytes)));
    EXPECT_EQ(loadError, kLoadErrorNone);
    // With no bytes at all the order list reads as zeros, whose highest entry 0 still asks for one
    // pattern.
    EXPECT_GE(patternCount, 1);
    EXPECT_EQ(BlocksHeld(), patternCount);
    UnloadModule();
    EXPECT_EQ(pc.pc.HeapBytesInUse(), 0u);
  }
}

TEST_F(LoaderTest, SongCutInsideItsSamplesPlacesWhatCameAndZerosBehind) {
  const test::ModBuilder builder = ThreeSampleSong();
  std::vector<uint8_t> image = builder.Build();
  // Leaves sample 2 with 2000 of its 5000 bytes and sample 4 with none.
  image.resize(builder.SampleOffset(2) + 2000);
  Load(image);
  ASSERT_EQ(loadError, kLoadErrorNone);
  // Every record is still placed, as if all its bytes had come.
  EXPECT_EQ(gusMemoryPointer, 16 + 64 + 300 + 5000 + 64 + 2);
  const int32_t s2 = sampleAddresses[2];
  // Byte 1999 is the last that came; from 2000 on the card must hold zeros, not remains of an
  // earlier buffer.
  EXPECT_EQ(Card(s2 + 1999), image[builder.SampleOffset(2) + 1999]);
  EXPECT_EQ(Card(s2 + 2000), 0);
  EXPECT_EQ(Card(sampleAddresses[4]), 0);
}

// Walks the blob in step with the instrument table. The samples start behind the header and the
// patterns, which take 64 rows of 4 bytes, or 256 bytes, per channel.
TEST_F(LoaderTest, BuiltInSongLoadsWithItsSamplesByteForByte) {
  LoadModule(songBlob, songBlobSize);
  ASSERT_EQ(loadError, kLoadErrorNone);
  EXPECT_GE(channelCount, 4);
  EXPECT_EQ(BlocksHeld(), patternCount);
  // The samples follow the patterns in the song, instrument after instrument.
  uint32_t offset =
      (instrumentCount == 31 ? 1084u : 600u) + uint32_t{patternCount} * channelCount * 256u;
  int32_t total = 0;
  int32_t loops = 0;
  for (int n = 1; n < kInstrumentRecords; ++n) {
    SCOPED_TRACE(n);
    const Instrument& record = instruments[n];
    // Stops the test before the comparison below could read beyond the blob.
    ASSERT_LE(offset + record.length, songBlobSize);
    bool same = true;
    // 0x10000 means no repaired byte: the length has 16 bits, so the index never gets there.
    const uint32_t repaired = record.loopEnd > 2 ? record.loopEnd + 1u : 0x10000u;
    for (uint32_t i = 0; i < record.length && same; ++i) {
      same = i == repaired ||
             Card(sampleAddresses[n] + static_cast<int32_t>(i)) == songBlob[offset + i];
    }
    if (record.loopEnd > 2) {
      const uint8_t loopByte = songBlob[offset + record.loopStart];
      EXPECT_EQ(Card(sampleAddresses[n] + record.length), loopByte);
      // When the loop ends at the sample's end, the repaired index lies beyond the length and only
      // the byte behind the sample is checked.
      if (repaired < record.length) {
        EXPECT_EQ(Card(sampleAddresses[n] + static_cast<int32_t>(repaired)), loopByte);
      }
    }
    EXPECT_TRUE(same);
    offset += record.length;
    total += record.length;
    loops += record.loopEnd > 2;
  }
  // The samples must use up the blob exactly; a wrong length or pattern count would leave a gap
  // here.
  EXPECT_EQ(offset, songBlobSize);
  EXPECT_GT(total, 0);
  // A blob of at most 65535 bytes never reaches the first bank's limit.
  EXPECT_EQ(gusBankBase, 0);
  EXPECT_EQ(gusMemoryPointer, 16 + 64 + total + loops);
  UnloadModule();
  EXPECT_EQ(pc.pc.HeapBytesInUse(), 0u);
}

}  // namespace
