/*
 * Checks the timer's counter 0 without a machine around it: the tests pass in the virtual time and
 * end each period themselves with TakeRisingEdge. A count written through the ports waits for that
 * edge, so tests take one before they look at CountInForce. Edge times are compared with
 * TimeOfTick of all the input clocks since power-on, so rounding carried from period to period
 * would show.
 */
#include "platform/machine/pit8253.h"

#include <gtest/gtest.h>

#include "platform/machine/virtual_clock.h"

namespace {

using machine::kPitInputHz;
using machine::Pit8253;
using machine::TimeOfTick;

constexpr uint16_t kCounter = Pit8253::kCounter0Offset;
constexpr uint16_t kControl = Pit8253::kControlOffset;

// The control word goes first, as it sets the order of the two bytes: 23863 is 0x5D37, sent as
// 0x37, then 0x5D. The count is only pending afterwards.
void Program(Pit8253& pit, uint16_t divisor, machine::VirtualTime now) {
  pit.WriteByte(kControl, 0x36, now);  // counter 0, LSB then MSB, mode 3, binary
  pit.WriteByte(kCounter, static_cast<uint8_t>(divisor & 0xFF), now);
  pit.WriteByte(kCounter, static_cast<uint8_t>(divisor >> 8), now);
}

TEST(Pit8253Test, PowerOnRunsTheFullCount) {
  Pit8253 pit;
  EXPECT_EQ(pit.CountInForce(), 65536u);
  EXPECT_EQ(pit.Mode(), 3);
  EXPECT_EQ(pit.NextRisingEdgeNs(), TimeOfTick(65536, kPitInputHz));
  EXPECT_EQ(pit.NextRisingEdgeNs(), 54'925'402u);  // 54925401.2 ns, rounded up
}

TEST(Pit8253Test, NewCountTakesEffectAtTheEndOfThePeriod) {
  Pit8253 pit;
  const machine::VirtualTime firstEdge = pit.NextRisingEdgeNs();
  Program(pit, 23863, 1'000'000);
  EXPECT_TRUE(pit.CountPending());
  EXPECT_EQ(pit.PendingCount(), 23863u);
  EXPECT_EQ(pit.NextRisingEdgeNs(), firstEdge);  // the period in progress runs out
  pit.TakeRisingEdge();
  EXPECT_EQ(pit.CountInForce(), 23863u);
  EXPECT_EQ(pit.NextRisingEdgeNs(), TimeOfTick(65536 + 23863, kPitInputHz));
}

TEST(Pit8253Test, EdgesStayExactOverManyPeriods) {
  Pit8253 pit;
  Program(pit, 23863, 0);
  pit.TakeRisingEdge();
  for (int i = 0; i < 50 * 600; ++i) pit.TakeRisingEdge();  // ten virtual minutes
  // The first edge ended the power-on period and the loop ended 30000 more, so the next edge
  // closes period 30001 of the new count.
  EXPECT_EQ(pit.NextRisingEdgeNs(), TimeOfTick(65536 + 23863ull * 30001, kPitInputHz));
}

TEST(Pit8253Test, AccessModesAndDivisorZero) {
  struct Case {
    uint8_t control;
    std::vector<uint8_t> bytes;
    uint32_t count;
  };
  const Case cases[] = {
      {0x36, {0x00, 0x00}, 65536},  // 0 stands for 65536
      {0x36, {0x37, 0x5D}, 23863},
      {0x16, {0x40}, 0x40},          // LSB only
      {0x26, {0x12}, 0x1200},        // MSB only
      {0x34, {0x10, 0x27}, 10000},   // mode 2
  };
  for (const Case& c : cases) {
    Pit8253 pit;
    pit.WriteByte(kControl, c.control, 0);
    for (uint8_t b : c.bytes) pit.WriteByte(kCounter, b, 0);
    // Ends the power-on period; until then the written count is not in force.
    pit.TakeRisingEdge();
    EXPECT_EQ(pit.CountInForce(), c.count) << int{c.control};
  }
}

TEST(Pit8253Test, HalfWrittenCountIsNotLoaded) {
  Pit8253 pit;
  pit.WriteByte(kControl, 0x36, 0);
  // Control word 0x36 asks for two bytes and only the low one comes, so the power-on count stays.
  pit.WriteByte(kCounter, 0x37, 0);
  pit.TakeRisingEdge();
  EXPECT_EQ(pit.CountInForce(), 65536u);
}

TEST(Pit8253Test, LatchedCountReadsLowThenHigh) {
  Pit8253 pit;
  Program(pit, 1000, 0);
  pit.TakeRisingEdge();
  const machine::VirtualTime start = TimeOfTick(65536, kPitInputHz);
  // 100 input clocks into the period: mode 3 counts down by two per clock.
  const machine::VirtualTime at = TimeOfTick(65536 + 100, kPitInputHz);
  ASSERT_GT(at, start);
  // 100 clocks at two per clock leave 1000 - 200 = 800, or 0x0320. The reads come thousands of
  // nanoseconds later and must still give that value.
  pit.WriteByte(kControl, 0x00, at);  // counter latch
  EXPECT_EQ(pit.PeekByte(kCounter, at + 5000), 800 & 0xFF);
  EXPECT_EQ(pit.ReadByte(kCounter, at + 5000), 800 & 0xFF);
  EXPECT_EQ(pit.ReadByte(kCounter, at + 9000), 800 >> 8);
  // The latch is released: the count runs on.
  const machine::VirtualTime later = TimeOfTick(65536 + 110, kPitInputHz);
  // 110 clocks in, the count is 1000 - 220 = 780. Both latched bytes were read, so this read
  // starts at the low byte again.
  EXPECT_EQ(pit.ReadByte(kCounter, later), 780 & 0xFF);
}

TEST(Pit8253Test, ControlWordsForOtherCountersLeaveCounter0Alone) {
  Pit8253 pit;
  pit.WriteByte(kControl, 0x36, 0);
  pit.WriteByte(kCounter, 0x10, 0);  // LSB of counter 0
  pit.WriteByte(kControl, 0x90, 0);  // counter 2, LSB only, mode 0
  EXPECT_EQ(pit.Mode(), 3);
  // Had the control word for counter 2 restarted the byte order, this would count as a low byte
  // and 0x0010 would never be complete.
  pit.WriteByte(kCounter, 0x00, 0);  // still counter 0's MSB
  pit.TakeRisingEdge();
  EXPECT_EQ(pit.CountInForce(), 16u);
}

}  // namespace
