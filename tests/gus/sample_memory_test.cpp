/*
 * Checks how PlaceSample lays samples out in the memory of a simulated card: two zero bytes, then
 * the sample, moved to the next bank if it would cross the limit, then the bytes that repair a
 * loop. Place fills an instrument record, opens a stream over a byte vector and uploads it, and
 * the tests read the result from the card, the records and the port trace. gusMemoryPointer and
 * gusBankBase carry over from one placement to the next, so consecutive calls stack up in card
 * memory. Tests with several cases call SetUp again to start over.
 */
#include "gus/sample_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gus/gf1.h"
#include "modload/loader.h"
#include "modload/module_header.h"
#include "platform/machine/gf1_card.h"
#include "support/mod_builder.h"
#include "support/test_machine.h"

namespace {

machine::MachineConfig TracingConfig() {
  machine::MachineConfig config = test::DefaultTestConfig();
  config.tracePorts = true;
  return config;
}

class SampleMemoryTest : public testing::Test {
 protected:
  SampleMemoryTest() : pc(TracingConfig()) {}

  // The resets come before GusDetect, which would otherwise keep an old base, and the trace is
  // cleared last so that the probe's own memory writes are not counted. The machine is not
  // rebuilt, so when a test calls this again the card still holds bytes of earlier cases.
  void SetUp() override {
    ResetGf1Data();
    ResetSampleMemoryData();
    ResetModuleHeaderData();
    ResetLoaderData();
    GusDetect();
    GusInit();
    pc.host.ClearTrace();
  }

  // Looks into the card directly instead of through GusPeek, so a check does not depend on the
  // driver's read path.
  uint8_t Card(int32_t address) { return pc.pc.Gf1()->PeekMemory(static_cast<uint32_t>(address)); }

  // Sets record n and places it from a stream over data.
  void Place(uint8_t n, const std::vector<uint8_t>& data, uint16_t length, uint16_t loopStart = 0,
             uint16_t loopEnd = 0) {
    // The length is given apart from the data, so a record can claim more bytes than its stream
    // holds.
    instruments[n].length = length;
    instruments[n].loopStart = loopStart;
    instruments[n].loopEnd = loopEnd;
    // The bytes are copied into a member because the stream points into them and is still
    // inspected after this call returns.
    source = data;
    StreamOpen(stream, source.data(), static_cast<uint16_t>(source.size()));
    PlaceSample(stream, n);
  }

  // Counts the bytes sent to card memory, the two zero bytes included; each matching access adds
  // 1.
  int DramWrites() const {
    int writes = 0;
    for (const machine::PortAccess& access : pc.host.Trace()) {
      writes += access.write && access.port == gusDramPort;
    }
    return writes;
  }

  test::TestMachine pc;
  std::vector<uint8_t> source;
  MemoryStream stream{};
};

TEST_F(SampleMemoryTest, FirstRecordsAfterThePlayersInitialisation) {
  // A nonzero fill, so that the zeros found later must have been written by the placement.
  for (int32_t a = 16; a < 24; ++a) GusPoke(a, 0x55);
  // Even an empty record takes its two zero bytes: the pointer goes from 16 to 18, and record 1
  // then has zeros at 18 and 19 and data from 20 to 23.
  Place(0, {}, 0);
  EXPECT_EQ(Card(16), 0);
  EXPECT_EQ(Card(17), 0);
  EXPECT_EQ(instruments[0].cardAddress, 18);
  EXPECT_EQ(sampleAddresses[0], 18);
  EXPECT_EQ(gusMemoryPointer, 18);

  Place(1, {9, 8, 7, 6}, 4);
  EXPECT_EQ(Card(18), 0);
  EXPECT_EQ(Card(19), 0);
  EXPECT_EQ(instruments[1].cardAddress, 20);
  EXPECT_EQ(sampleAddresses[1], 20);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Card(20 + i), 9 - i);
  EXPECT_EQ(gusMemoryPointer, 24);
}

TEST_F(SampleMemoryTest, EachUploadedByteIsFivePortWritesWithItsFullAddress) {
  gusMemoryPointer = 0x2FFFE;  // the sample starts at 0x30000
  Place(1, {0x11, 0x22}, 2);
  ASSERT_EQ(sampleAddresses[1], 0x30000);
  // Find the upload: the writes after the two zero bytes' pokes.
  std::vector<machine::PortAccess> writes;
  for (const machine::PortAccess& access : pc.host.Trace()) {
    if (access.write) writes.push_back(access);
  }
  ASSERT_GE(writes.size(), 10u);
  // Two bytes at five writes each make up the last ten writes of the trace.
  const size_t first = writes.size() - 10;
  for (size_t i = 0; i < 2; ++i) {
    const machine::PortAccess* w = &writes[first + 5 * i];
    EXPECT_EQ(w[0].port, gusRegisterSelectPort);
    EXPECT_EQ(w[0].value, kGf1DramAddressLow);
    EXPECT_EQ(w[1].port, gusDataLowPort);
    EXPECT_EQ(w[1].widthBits, 16);
    EXPECT_EQ(w[1].value, i);
    EXPECT_EQ(w[2].port, gusRegisterSelectPort);
    EXPECT_EQ(w[2].value, kGf1DramAddressHigh);
    EXPECT_EQ(w[3].port, gusDataHighPort);
    // The upload sends the high address as a 16-bit write, unlike GusPoke, which uses an 8-bit
    // one. For 0x30000 the value is 3, and the low word is just the byte's index.
    EXPECT_EQ(w[3].widthBits, 16);
    EXPECT_EQ(w[3].value, 0x0003);
    EXPECT_EQ(w[4].port, gusDramPort);
    EXPECT_EQ(w[4].value, i == 0 ? 0x11 : 0x22);
  }
}

TEST_F(SampleMemoryTest, SamplesGoUpInBlocksOf4096) {
  struct Case {
    uint16_t length;
    uint16_t lastChunk;  // bytes of the last stream read into loadBuffer
  };
  for (const Case& c : {Case{1, 1}, Case{4095, 4095}, Case{4096, 4096}, Case{4097, 1},
                        Case{12288, 4096}, Case{65534, 65534 % 4096}}) {
    SCOPED_TRACE(c.length);
    SetUp();
    // Marks the staging buffer, so that the part a short first block leaves untouched can be
    // recognised.
    std::memset(loadBuffer, 0xEE, sizeof loadBuffer);
    const std::vector<uint8_t> data = test::SampleRamp(c.length, 3);
    Place(1, data, c.length);
    const int32_t s = sampleAddresses[1];
    ASSERT_EQ(s, 18);
    bool same = true;
    for (int32_t i = 0; i < c.length && same; ++i) same = Card(s + i) == data[i];
    EXPECT_TRUE(same);
    EXPECT_EQ(gusMemoryPointer, s + c.length);
    EXPECT_EQ(stream.position, c.length);
    // Two zero bytes plus one write per sample byte; without a loop nothing is added behind.
    EXPECT_EQ(DramWrites(), 2 + c.length);
    // The staging buffer holds the last block read, and behind a short last
    // block whatever the block before it left there.
    const size_t lastStart = c.length - c.lastChunk;
    EXPECT_EQ(std::memcmp(loadBuffer, &data[lastStart], c.lastChunk), 0);
    if (c.lastChunk < kLoadBufferBytes) {
      // For length 4097 the last block is one byte, so loadBuffer[1] still holds data[1] from the
      // first block. For 4095 there was no earlier block and the 0xEE fill shows.
      const uint8_t behind = c.length > 4096 ? data[lastStart - 4096 + c.lastChunk] : 0xEE;
      EXPECT_EQ(loadBuffer[c.lastChunk], behind);
    }
  }
}

// Ending exactly at the limit is allowed: 0x3FF00 + 256 is 0x40000 and stays, while 257 bytes move
// up to 0x40000 and advance gusBankBase. In the last two cases the start is already at or past the
// limit, and the sample goes there with the bank base unchanged.
TEST_F(SampleMemoryTest, SampleThatWouldCrossTheBankLimitStartsTheNextBank) {
  struct Case {
    const char* what;
    int32_t bankBase;
    int32_t pointer;  // before the two zero bytes
    uint16_t length;
    int32_t address;
    int32_t bankAfter;
  };
  const Case cases[] = {
      {"ends at the limit", 0, 0x3FEFE, 256, 0x3FF00, 0},
      {"one byte beyond", 0, 0x3FEFE, 257, 0x40000, 0x40000},
      {"second bank", 0x40000, 0x7FFF0, 100, 0x80000, 0x80000},
      {"empty at the limit", 0, 0x3FFFE, 0, 0x40000, 0},
      {"zero bytes already past the limit", 0, 0x3FFFF, 10, 0x40001, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // Fills from the zero bytes to just behind the sample, so that a skipped gap can be told from
    // written bytes. It needs the ports set by SetUp and must precede Place.
    for (int32_t a = c.pointer; a < c.address + c.length + 2; ++a) GusPoke(a, 0x55);
    // Set after SetUp, which resets both variables.
    gusBankBase = c.bankBase;
    gusMemoryPointer = c.pointer;
    const std::vector<uint8_t> data = test::SampleRamp(c.length);
    Place(2, data, c.length);
    EXPECT_EQ(sampleAddresses[2], c.address);
    EXPECT_EQ(instruments[2].cardAddress, c.address);
    EXPECT_EQ(gusBankBase, c.bankAfter);
    EXPECT_EQ(gusMemoryPointer, c.address + c.length);
    EXPECT_EQ(Card(c.pointer), 0);
    EXPECT_EQ(Card(c.pointer + 1), 0);
    // The space between the zero bytes and the new bank stays free.
    for (int32_t a = c.pointer + 2; a < c.address; ++a) ASSERT_EQ(Card(a), 0x55) << a;
    for (int32_t i = 0; i < c.length; ++i) ASSERT_EQ(Card(c.address + i), data[i]) << i;
  }
}

TEST_F(SampleMemoryTest, LoopRepairCopiesTheLoopsFirstByteBehindTheSampleAndTheLoop) {
  const std::vector<uint8_t> data = test::SampleRamp(1000, 7);
  Place(1, data, 1000, 200, 600);
  const int32_t s = sampleAddresses[1];
  EXPECT_EQ(Card(s + 1000), data[200]);
  EXPECT_EQ(Card(s + 601), data[200]);
  // Guards the check above: if the sample already held the same value there, a missing copy would
  // go unnoticed.
  EXPECT_NE(data[601], data[200]);
  EXPECT_EQ(Card(s + 600), data[600]);
  // The pointer moves one byte past the length to keep the copy at s + 1000, so the next record's
  // zeros go to s + 1001 and s + 1002.
  EXPECT_EQ(gusMemoryPointer, s + 1001);
  Place(2, {}, 0);
  EXPECT_EQ(Card(s + 1001), 0);
  EXPECT_EQ(Card(s + 1002), 0);
  EXPECT_EQ(sampleAddresses[2], s + 1003);
}

// The copies go to the length and to the loop end plus one, here offsets 1000 and 1001, so they
// lie side by side, but the pointer reserves the first alone.
TEST_F(SampleMemoryTest, LoopEndingAtTheLengthCopiesTwiceAndKeepsOneByte) {
  const std::vector<uint8_t> data = test::SampleRamp(1000, 7);
  Place(1, data, 1000, 200, 1000);
  const int32_t s = sampleAddresses[1];
  EXPECT_EQ(Card(s + 1000), data[200]);
  EXPECT_EQ(Card(s + 1001), data[200]);
  EXPECT_EQ(gusMemoryPointer, s + 1001);
  // The next record's first zero byte lands on the second copy.
  Place(2, {}, 0);
  EXPECT_EQ(Card(s + 1001), 0);
  EXPECT_EQ(Card(s + 1000), data[200]);
}

TEST_F(SampleMemoryTest, LoopEndOf2OrLessIsNoLoop) {
  for (uint16_t loopEnd : {uint16_t{0}, uint16_t{2}}) {
    SetUp();
    for (int32_t a = 18; a < 40; ++a) GusPoke(a, 0x55);
    Place(1, test::SampleRamp(10), 10, 0, loopEnd);
    // 18 + 10 with no extra byte for a loop copy, and the fill at 28 is untouched.
    EXPECT_EQ(gusMemoryPointer, 28);
    EXPECT_EQ(Card(28), 0x55);
  }
}

TEST_F(SampleMemoryTest, StreamThatEndsEarlyStillFillsTheWholeSample) {
  for (int32_t a = 18; a < 40; ++a) GusPoke(a, 0x55);
  const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6};
  Place(1, data, 10);
  EXPECT_TRUE(stream.atEnd);
  // The pointer advances by the record's length of 10, not by the 6 bytes the stream delivered.
  EXPECT_EQ(gusMemoryPointer, 28);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(Card(18 + i), data[i]);
  // The bytes that never came are sent as the stream leaves them: zeros.
  for (int32_t i = 6; i < 10; ++i) EXPECT_EQ(Card(18 + i), 0);
  EXPECT_EQ(Card(28), 0x55);
}

}  // namespace
