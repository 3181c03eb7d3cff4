/*
 * Checks how a song's first bytes are turned into the global header values and the instrument
 * table. ReadHeader copies the start of the image into loadBuffer and lets ReadModuleHeader choose
 * between the 31-instrument and the 15-instrument layout by the tag. BuildInstrumentTable then
 * converts the sample entries, so it has to come after ReadHeader. All results are globals, which
 * SetUp resets and the tests inspect directly.
 */
#include "modload/module_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "modload/loader.h"
#include "modload/pattern_conversion.h"
#include "support/mod_builder.h"

namespace {

class ModuleHeaderTest : public testing::Test {
 protected:
  // Also called inside loops, so that values from one case cannot make the next one pass.
  void SetUp() override {
    ResetLoaderData();
    ResetModuleHeaderData();
    ResetPatternData();
  }

  // What LoadModule does before the header steps.
  void ReadHeader(const std::vector<uint8_t>& image) {
    // The stream points into this copy, so it is a member that outlives the call.
    song = image;
    StreamOpen(stream, song.data(), static_cast<uint16_t>(song.size()));
    StreamRead(stream, loadBuffer, kModHeaderBytes);
    ReadModuleHeader(stream);
  }

  std::vector<uint8_t> song;
  MemoryStream stream{};
};

// A song whose length byte and order list tell the two layouts apart.
test::ModBuilder Distinct(test::ModBuilder builder) {
  // The 31-instrument layout has 16 more entries of 30 bytes, which puts the length byte and the
  // orders 480 bytes further on. Reading with the wrong layout would miss these values.
  builder.SongLength(3).Order(0, 2).Order(1, 1).Order(127, 5);
  return builder;
}

struct KnownTag {
  const char* tag;
  uint8_t channels;
};

TEST_F(ModuleHeaderTest, KnownTagsGive31InstrumentsAndTheirChannelCount) {
  for (const KnownTag& c : {KnownTag{"M.K.", 4}, KnownTag{"M!K!", 4}, KnownTag{"6CHN", 6},
                            KnownTag{"7CHN", 7}, KnownTag{"8CHN", 8}}) {
    SCOPED_TRACE(c.tag);
    SetUp();
    ReadHeader(Distinct(test::ModBuilder(c.tag)).Build());
    EXPECT_EQ(loadError, kLoadErrorNone);
    EXPECT_EQ(instrumentCount, 31);
    EXPECT_EQ(channelCount, c.channels);
    EXPECT_EQ(songLength, 3);
    EXPECT_EQ(orders[0], 2);
    EXPECT_EQ(orders[1], 1);
    EXPECT_EQ(orders[127], 5);
    // The stream is left at the first pattern: 20 for the title, 31 * 30 for the instruments, 2 +
    // 128 for the length and orders, and 4 for the tag make 1084.
    EXPECT_EQ(stream.position, 1084);
  }
}

TEST_F(ModuleHeaderTest, TagsOfNineToSixteenChannelsAreRefusedAndChangeNothing) {
  for (const char* tag : {"9CHN", "10CH", "11CH", "12CH", "13CH", "14CH", "15CH", "16CH"}) {
    SCOPED_TRACE(tag);
    SetUp();
    // Values unlike those in the song, so that a header that stored anything before refusing would
    // show.
    channelCount = 6;
    songLength = 99;
    orders[0] = 42;
    ReadHeader(Distinct(test::ModBuilder(tag)).Build());
    EXPECT_EQ(loadError, kLoadErrorTooManyChannels);
    EXPECT_EQ(instrumentCount, 31);
    EXPECT_EQ(channelCount, 6);
    EXPECT_EQ(songLength, 99);
    EXPECT_EQ(orders[0], 42);
    // Still the 0 from the reset, though the song has 1 here.
    EXPECT_EQ(orders[1], 0);
  }
}

TEST_F(ModuleHeaderTest, AnyOtherTagIsTheUntagged15InstrumentVariant) {
  // In a 15-instrument song, offset 1080 lies in pattern 0: row 30, channel 0.
  const char* const tags[] = {"m.k.", "M.k.", "8chn", "5CHN", "17CH", "FLT4", "\x13\x58\xA4\x20"};
  // The tag's place is 1080 - 600 = 480 bytes into the patterns; at 16 bytes a row that is row 30.
  // The tags compare by exact case, and counts outside the accepted ones, such as 5CHN and 17CH,
  // are taken as pattern data too.
  for (const char* tag : tags) {
    SCOPED_TRACE(tag);
    SetUp();
    ReadHeader(Distinct(test::ModBuilder::Untagged())
                   .RawCell(0, 30, 0, uint8_t(tag[0]), uint8_t(tag[1]), uint8_t(tag[2]),
                            uint8_t(tag[3]))
                   .Build());
    ASSERT_EQ(std::memcmp(&loadBuffer[1080], tag, 4), 0);
    EXPECT_EQ(loadError, kLoadErrorNone);
    EXPECT_EQ(instrumentCount, 15);
    EXPECT_EQ(channelCount, 4);
    EXPECT_EQ(songLength, 3);
    EXPECT_EQ(orders[0], 2);
    EXPECT_EQ(orders[1], 1);
    EXPECT_EQ(orders[127], 5);
    // The header read went past the shorter header, so the stream has to be moved back to 20 + 15
    // * 30 + 2 + 128 = 600, or pattern data would be lost.
    EXPECT_EQ(stream.position, 600);
    EXPECT_FALSE(stream.atEnd);
  }
}

TEST_F(ModuleHeaderTest, SongLengthIsStoredUnchanged) {
  // Zero and values above the 128 orders are kept as they are, so whoever uses songLength has to
  // expect them.
  for (uint8_t length : {uint8_t{0}, uint8_t{129}, uint8_t{255}}) {
    ReadHeader(test::ModBuilder("M.K.").SongLength(length).Build());
    EXPECT_EQ(songLength, length);
  }
}

TEST_F(ModuleHeaderTest, OrderEntriesBeyond127AreNeverWritten) {
  orders[128] = 0;
  orders[255] = 0;
  std::vector<uint8_t> image = test::ModBuilder("M.K.").Build();
  // Copying one entry too many would put the tag's 'M' into orders[128], where the zero set above
  // is expected.
  image[1080 - 1] = 9;  // entry 127; the tag follows directly
  ReadHeader(image);
  EXPECT_EQ(orders[127], 9);
  EXPECT_EQ(orders[128], 0);
}

// The first three numbers are words as stored in the song; the last three are the bytes expected
// in the record.
struct LoopCase {
  const char* what;
  uint16_t lengthWords;
  uint16_t loopStartWords;
  uint16_t loopLengthWords;
  uint16_t length;
  uint16_t loopStart;
  uint16_t loopEnd;
};

TEST_F(ModuleHeaderTest, LoopRules) {
  // Words are doubled in 16 bits. A loop of 100 words from word 50 would end at byte 300 and is
  // cut to the length of 250. Start 0x7000 and length 0x2000 become 0xE000 and 0x4000, whose sum
  // wraps to 0x2000, below the start, so the loop is dropped. Length 0x8001 doubles to 2.
  const LoopCase cases[] = {
      {"no loop", 500, 0, 0, 1000, 0, 0},
      {"1-word loop is no loop", 500, 100, 1, 1000, 0, 0},
      {"2-word loop runs over 4 bytes", 500, 10, 2, 1000, 20, 24},
      {"loop over the whole sample", 500, 0, 500, 1000, 0, 1000},
      {"loop end limited to the length", 125, 50, 100, 250, 100, 250},
      // Chosen here: a loop that would start at or behind the sample's end is
      // dropped, so the card never runs a backward loop.
      {"loop start beyond the length", 125, 150, 10, 250, 0, 0},
      {"loop start at the length", 125, 125, 10, 250, 0, 0},
      {"loop end wraps in 16 bits below its start", 0x7FFF, 0x7000, 0x2000, 65534, 0, 0},
      {"length doubled in 16 bits", 0x8001, 0, 0, 2, 0, 0},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    ReadHeader(test::ModBuilder("M.K.")
                   .Instrument(3, {.lengthWords = c.lengthWords,
                                   .loopStartWords = c.loopStartWords,
                                   .loopLengthWords = c.loopLengthWords})
                   .Build());
    BuildInstrumentTable();
    EXPECT_EQ(instruments[3].length, c.length);
    EXPECT_EQ(instruments[3].loopStart, c.loopStart);
    EXPECT_EQ(instruments[3].loopEnd, c.loopEnd);
  }
}

TEST_F(ModuleHeaderTest, FinetuneAndVolumeStayInsideThePlayersTables) {
  struct Case {
    uint8_t storedFinetune, storedVolume, finetune, volume;
  };
  // Finetune keeps its low four bits, so 0x17 becomes 7 and not the maximum of 15. Volume is
  // limited instead: 65 and 255 both become 64.
  for (const Case& c : {Case{0, 0, 0, 0}, Case{15, 64, 15, 64}, Case{0x17, 65, 7, 64},
                        Case{0xFF, 255, 15, 64}, Case{8, 33, 8, 33}}) {
    SetUp();
    ReadHeader(test::ModBuilder("M.K.")
                   .Instrument(31, {.lengthWords = 1,
                                    .finetune = c.storedFinetune,
                                    .volume = c.storedVolume})
                   .Build());
    BuildInstrumentTable();
    EXPECT_EQ(instruments[31].finetune, c.finetune) << int{c.storedFinetune};
    EXPECT_EQ(instruments[31].volume, c.volume) << int{c.storedVolume};
  }
}

TEST_F(ModuleHeaderTest, NameTakes22CharactersAndLeavesTheRestOfTheRecord) {
  // The filler shows how far the name is written: 22 characters and a zero, with the byte behind
  // them untouched.
  std::memset(instruments[1].name, 'x', sizeof instruments[1].name);
  instruments[1].cardAddress = 1234;
  ReadHeader(test::ModBuilder("M.K.")
                 .Instrument(1, {.lengthWords = 4, .name = "abcdefghijklmnopqrstuv"})
                 .Build());
  BuildInstrumentTable();
  EXPECT_EQ(std::string(instruments[1].name, 22), "abcdefghijklmnopqrstuv");
  EXPECT_EQ(instruments[1].name[22], 0);
  EXPECT_EQ(instruments[1].name[23], 'x');
  // The card address belongs to the later placing of samples and must survive the building of the
  // table.
  EXPECT_EQ(instruments[1].cardAddress, 1234);
  EXPECT_EQ(instruments[1].length, 8);
}

TEST_F(ModuleHeaderTest, UntaggedSongLeavesRecordsAbove15AndRecord0Empty) {
  // Fills every record as if a longer song had been loaded before; those the 15-instrument song
  // does not define must be cleared, not left alone.
  for (Instrument& record : instruments) {
    record.length = 77;
    record.loopStart = 2;
    record.loopEnd = 70;
    record.finetune = 3;
    record.volume = 40;
  }
  test::ModBuilder builder = test::ModBuilder::Untagged();
  for (int n = 1; n <= 15; ++n) {
    // Each length differs, n words or 2 * n bytes, so an entry stored in the wrong record is
    // noticed.
    builder.Instrument(n, {.lengthWords = static_cast<uint16_t>(n), .volume = 10});
  }
  ReadHeader(builder.Build());
  ASSERT_EQ(instrumentCount, 15);
  BuildInstrumentTable();
  for (int n = 0; n < kInstrumentRecords; ++n) {
    SCOPED_TRACE(n);
    const bool filled = n >= 1 && n <= 15;
    EXPECT_EQ(instruments[n].length, filled ? 2 * n : 0);
    EXPECT_EQ(instruments[n].volume, filled ? 10 : 0);
    EXPECT_EQ(instruments[n].finetune, 0);
    EXPECT_EQ(instruments[n].loopStart, 0);
    EXPECT_EQ(instruments[n].loopEnd, 0);
  }
}

}  // namespace
