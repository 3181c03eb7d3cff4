/*
 * Checks the heap's accounting to the byte: what fits, what is refused, and what comes back on
 * release. The capacity is taken from the machine's configuration, and HeapFree is told the size
 * of the block it returns.
 */
#include "platform/heap.h"

#include <gtest/gtest.h>

#include "support/test_machine.h"

namespace {

TEST(HeapTest, CapacityIsExact) {
  machine::MachineConfig config = test::DefaultTestConfig();
  config.heapBytes = 131072;
  test::TestMachine t(config);
  EXPECT_EQ(t.pc.HeapCapacity(), 131072u);
  EXPECT_TRUE(HeapCanAllocate(131072));
  EXPECT_FALSE(HeapCanAllocate(131073));
  void* first = HeapAllocate(64000);
  void* second = HeapAllocate(64000);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(t.pc.HeapBytesInUse(), 128000u);
  // 131072 - 2 x 64000 leaves 3072 bytes, so one byte more must be refused.
  EXPECT_TRUE(HeapCanAllocate(3072));
  EXPECT_FALSE(HeapCanAllocate(3073));
  EXPECT_EQ(HeapAllocate(3073), nullptr);
  EXPECT_EQ(t.pc.HeapBytesInUse(), 128000u);  // a refused block takes nothing
  void* third = HeapAllocate(3072);
  ASSERT_NE(third, nullptr);
  EXPECT_FALSE(HeapCanAllocate(1));
  // A request for nothing fits even when the heap is full.
  EXPECT_TRUE(HeapCanAllocate(0));
  HeapFree(second, 64000);
  EXPECT_TRUE(HeapCanAllocate(64000));
  EXPECT_FALSE(HeapCanAllocate(64001));
  HeapFree(first, 64000);
  HeapFree(third, 3072);
  EXPECT_EQ(t.pc.HeapBytesInUse(), 0u);
}

TEST(HeapTest, BlocksAreDistinctAndZeroed) {
  test::TestMachine t;
  auto* a = static_cast<uint8_t*>(HeapAllocate(3072));
  auto* b = static_cast<uint8_t*>(HeapAllocate(3072));
  ASSERT_NE(a, b);
  for (uint32_t i = 0; i < 3072; ++i) ASSERT_EQ(a[i] | b[i], 0);
  // Writes the first byte of one block and the last of the other, to touch both ends of the
  // requested size.
  a[0] = 1;
  b[3071] = 2;
  HeapFree(a, 3072);
  // b is left taken: the machine gives it back when it goes away.
}

TEST(HeapTest, TooSmallAHeapForAFrameBuffer) {
  machine::MachineConfig config = test::DefaultTestConfig();
  config.heapBytes = 63999;
  test::TestMachine t(config);
  EXPECT_FALSE(HeapCanAllocate(64000));
  EXPECT_EQ(HeapAllocate(64000), nullptr);
}

}  // namespace
