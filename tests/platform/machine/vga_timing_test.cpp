#include "platform/machine/vga_timing.h"

#include <gtest/gtest.h>

#include "platform/machine/virtual_clock.h"

namespace {

using machine::VgaTiming;

machine::VirtualTime AtDot(uint64_t dot) { return machine::TimeOfTick(dot, machine::kVgaDotClockHz); }

TEST(VgaTimingTest, InputStatusAcrossTheFrame) {
  struct Case {
    uint64_t dot;
    uint8_t status;
  };
  const Case cases[] = {
      {0, 0x00},                          // first displayed dot
      {639, 0x00},                        // last displayed dot of line 0
      {640, VgaTiming::kDisplayDisabled}, // horizontal blanking
      {400 * 800, VgaTiming::kDisplayDisabled},
      {412 * 800 - 1, VgaTiming::kDisplayDisabled},
      {412 * 800, VgaTiming::kDisplayDisabled | VgaTiming::kVerticalRetrace},
      {414 * 800 - 1, VgaTiming::kDisplayDisabled | VgaTiming::kVerticalRetrace},
      {414 * 800, VgaTiming::kDisplayDisabled},
      {449 * 800, 0x00},  // frame 1, line 0
      {449 * 800 + 412 * 800, VgaTiming::kDisplayDisabled | VgaTiming::kVerticalRetrace},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VgaTiming::InputStatus(AtDot(c.dot)), c.status) << "dot " << c.dot;
  }
  EXPECT_FALSE(VgaTiming::InRetrace(AtDot(412 * 800) - 1));
}

TEST(VgaTimingTest, RetraceScheduleIsExact) {
  VgaTiming timing;
  EXPECT_EQ(timing.NextRetraceFrame(), 0u);
  EXPECT_EQ(timing.NextRetraceNs(), AtDot(412 * 800));
  EXPECT_EQ(VgaTiming::RetraceEndNs(0) - VgaTiming::RetraceStartNs(0), 63'555u);  // 2 lines
  for (uint64_t i = 0; i < 70086; ++i) ASSERT_EQ(timing.TakeRetrace(), i);
  // Frame 70086 starts 70086 x 359200 dots after power-on: about 1000.0 s.
  EXPECT_EQ(timing.NextRetraceNs(), AtDot(70086 * 359200ull + 412 * 800));
  EXPECT_EQ(AtDot(25'175'000), 1'000'000'000u);
}

TEST(VgaTimingTest, PolledStatusAgreesWithTheComputedOneEverywhere) {
  VgaTiming timing;
  // Two frames in steps of 1 us, as a polling loop reads, then at odd steps
  // and backwards (a fresh machine's time never goes back, a test's may).
  for (machine::VirtualTime t = 0; t < 30'000'000; t += 1000) {
    ASSERT_EQ(timing.PolledInputStatus(t), VgaTiming::InputStatus(t)) << t;
  }
  for (machine::VirtualTime t = 30'000'000; t > 773; t -= 773) {
    ASSERT_EQ(timing.PolledInputStatus(t), VgaTiming::InputStatus(t)) << t;
  }
}

// The span a poll may skip ends exactly where the status first changes:
// the same status up to the nanosecond before, a different one there.
TEST(VgaTimingTest, ConstantSpanEndsAtTheNextChange) {
  VgaTiming timing;
  for (machine::VirtualTime t = 0; t < 30'000'000; t += 331) {
    const machine::VirtualTime until = timing.InputStatusConstantUntilNs(t);
    ASSERT_GT(until, t);
    ASSERT_EQ(VgaTiming::InputStatus(until - 1), VgaTiming::InputStatus(t)) << t;
    ASSERT_NE(VgaTiming::InputStatus(until), VgaTiming::InputStatus(t)) << t;
  }
  // A poll that skips to each span's end, as a waiting loop does, over
  // three frames: every span of the frame in turn, each one right.
  VgaTiming walker;
  uint64_t spans = 0;
  for (machine::VirtualTime t = 0; t < AtDot(3 * 359200); t = walker.InputStatusConstantUntilNs(t), ++spans) {
    ASSERT_EQ(walker.PolledInputStatus(t), VgaTiming::InputStatus(t)) << t;
    ASSERT_NE(VgaTiming::InputStatus(walker.InputStatusConstantUntilNs(t)), VgaTiming::InputStatus(t)) << t;
  }
  EXPECT_EQ(spans, 3u * (2 * 400 + 2));  // 400 displayed lines a frame, their blanks, and the retrace
  // The longest spans: the blanked lines before the retrace and after it.
  EXPECT_EQ(timing.InputStatusConstantUntilNs(AtDot(405 * 800)), AtDot(412 * 800));
  EXPECT_EQ(timing.InputStatusConstantUntilNs(AtDot(413 * 800)), AtDot(414 * 800));
  EXPECT_EQ(timing.InputStatusConstantUntilNs(AtDot(420 * 800)), AtDot(449 * 800));
}

// A loop on bit 3 alone may skip to the next start or end of a retrace,
// over all the changes of bit 0 in between.
TEST(VgaTimingTest, RetraceBitIsConstantUpToTheNextRetraceStartOrEnd) {
  for (machine::VirtualTime t = 0; t < 30'000'000; t += 997) {
    const machine::VirtualTime until = VgaTiming::RetraceBitConstantUntilNs(t);
    ASSERT_GT(until, t);
    const bool inRetrace = VgaTiming::InRetrace(t);
    ASSERT_EQ(VgaTiming::InRetrace(until - 1), inRetrace) << t;
    ASSERT_NE(VgaTiming::InRetrace(until), inRetrace) << t;
  }
  EXPECT_EQ(VgaTiming::RetraceBitConstantUntilNs(0), VgaTiming::RetraceStartNs(0));
  EXPECT_EQ(VgaTiming::RetraceBitConstantUntilNs(VgaTiming::RetraceStartNs(0)), VgaTiming::RetraceEndNs(0));
  EXPECT_EQ(VgaTiming::RetraceBitConstantUntilNs(VgaTiming::RetraceEndNs(0)), VgaTiming::RetraceStartNs(1));
}

}  // namespace
