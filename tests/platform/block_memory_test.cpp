#include "platform/block_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/ports.h"
#include "platform/video.h"
#include "support/test_machine.h"

namespace {

TEST(BlockMemoryTest, OverlappingMovesBehaveLikeMemmove) {
  test::TestMachine t;
  for (const int shift : {-778, -1, 1, 5, 4097}) {
    std::vector<uint8_t> buffer(30000), expected;
    std::iota(buffer.begin(), buffer.end(), 0);
    expected = buffer;
    const int base = 6000;
    std::memmove(expected.data() + base + shift, expected.data() + base, 10000);
    BlockMove(buffer.data() + base + shift, buffer.data() + base, 10000);
    EXPECT_EQ(buffer, expected) << "shift " << shift;
  }
}

TEST(BlockMemoryTest, ChargedByTheByteAtTheMemorysSpeed) {
  struct Case {
    const machine::Profile* profile;
    bool toScreen;
    machine::VirtualTime costNs;  // two moves of 64000 bytes
  };
  const Case cases[] = {
      {&machine::kProfile486, false, 3'200'000},   // 40 bytes/us
      {&machine::kProfile486, true, 5'120'000},    // 25 bytes/us
      {&machine::kProfile386, false, 10'666'666},  // 12 bytes/us, remainder kept
      {&machine::kProfile386, true, 32'000'000},   // 4 bytes/us
  };
  for (const Case& c : cases) {
    machine::MachineConfig config = test::DefaultTestConfig();
    config.profile = c.profile;
    test::TestMachine t(config);
    DisableInterrupts();
    std::vector<uint8_t> source(64000, 3), target(64000);
    uint8_t* to = c.toScreen ? ScreenMemory() : target.data();
    BlockMove(to, source.data(), 64000);
    BlockMove(to, source.data(), 64000);
    EXPECT_EQ(t.pc.Now(), c.costNs) << c.profile->name << " " << c.toScreen;
  }
}

// Moves of mixed sizes, each in chunks: whatever the sizes and their order,
// the time taken is that of all their bytes at once, rounded down once.
TEST(BlockMemoryTest, RemaindersOfMixedSizesAddUpExactly) {
  machine::MachineConfig config = test::DefaultTestConfig();
  config.profile = &machine::kProfile386;  // 12 bytes/us: every size leaves a remainder
  test::TestMachine t(config);
  DisableInterrupts();
  std::vector<uint8_t> source(64000, 3), target(64000);
  uint64_t bytes = 0;
  for (const uint32_t n : {7u, 4000u, 13u, 64000u, 1u, 1u, 4001u, 11u, 64000u, 5u}) {
    BlockMove(target.data(), source.data(), n);
    bytes += n;
    ASSERT_EQ(t.pc.Now(), bytes * 1000 / 12) << "after " << n;
  }
}

TEST(BlockMemoryTest, ScreenAsSourceOrPartlyCoveredIsVideoSpeed) {
  test::TestMachine t;
  std::vector<uint8_t> buffer(64000);
  BlockMove(buffer.data(), ScreenMemory(), 1000);  // out of video memory
  EXPECT_EQ(t.pc.Now(), 40'000u);
  BlockFill(ScreenMemory() + 63999, 1, 1);  // the last byte of the Screen
  EXPECT_EQ(t.pc.Now(), 40'040u);
  BlockMove(buffer.data(), buffer.data() + 10, 0);
  EXPECT_EQ(t.pc.Now(), 40'040u);  // nothing moved, nothing charged
}

TEST(BlockMemoryTest, FillWritesEveryByte) {
  test::TestMachine t;
  std::vector<uint8_t> buffer(10000, 0);
  BlockFill(buffer.data() + 1, 0xAB, 9998);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[1], 0xAB);
  EXPECT_EQ(buffer[9998], 0xAB);
  EXPECT_EQ(buffer[9999], 0);
  EXPECT_EQ(t.pc.Now(), 249'950u);  // 9998 bytes at 40 bytes/us
}

// A tick that lands during a move sees it partly done.
const uint8_t* watchedTarget = nullptr;
uint32_t watchedBytes = 0;
std::vector<uint32_t> bytesDoneAtTick;

void WatchingTimer() {
  uint32_t done = 0;
  while (done < watchedBytes && watchedTarget[done] == 0xEE) ++done;
  bytesDoneAtTick.push_back(done);
  OutPortByte(0x20, 0x20);
}

TEST(BlockMemoryTest, TimerTickLandsBetweenChunks) {
  test::TestMachine t;
  bytesDoneAtTick.clear();
  std::vector<uint8_t> source(1 << 20, 0xEE), target(1 << 20, 0);
  watchedTarget = target.data();
  watchedBytes = static_cast<uint32_t>(target.size());
  DosSetVector(0x08, &WatchingTimer);
  // 1 MB at 40 bytes/us is 26.2 ms; the first tick comes at 54.9 ms.
  t.pc.Idle(40'000'000);
  BlockMove(target.data(), source.data(), watchedBytes);
  ASSERT_EQ(bytesDoneAtTick.size(), 1u);
  const uint32_t done = bytesDoneAtTick[0];
  EXPECT_GT(done, 0u);
  EXPECT_LT(done, watchedBytes);
  EXPECT_EQ(done % t.pc.Config().profile->blockChunkBytes, 0u);
  // 14.93 ms into the move, rounded up to the end of a 4096-byte chunk.
  EXPECT_EQ(done, 598016u);
}

TEST(BlockMemoryTest, NoTickWhileTheFlagIsClear) {
  test::TestMachine t;
  bytesDoneAtTick.clear();
  std::vector<uint8_t> source(1 << 20, 0xEE), target(1 << 20, 0);
  watchedTarget = target.data();
  watchedBytes = static_cast<uint32_t>(target.size());
  DosSetVector(0x08, &WatchingTimer);
  t.pc.Idle(40'000'000);
  DisableInterrupts();
  BlockMove(target.data(), source.data(), watchedBytes);
  EXPECT_TRUE(bytesDoneAtTick.empty());
  EnableInterrupts();
  ASSERT_EQ(bytesDoneAtTick.size(), 1u);
  EXPECT_EQ(bytesDoneAtTick[0], watchedBytes);
}

}  // namespace
