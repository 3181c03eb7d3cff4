/*
 * Tests the BIOS tick counter and the conversions between ticks and time of day. A day has 1573040
 * ticks, and both directions round down.
 */
#include "platform/machine/bios_data_area.h"

#include <gtest/gtest.h>

namespace {

using machine::BiosDataArea;

TEST(BiosDataAreaTest, TickCountStartsAtTheTimeOfDay) {
  struct Case {
    DosTime time;
    uint32_t ticks;
  };
  const Case cases[] = {{{0, 0, 0, 0}, 0},
                        {{1, 0, 0, 0}, 65543},    // 1573040 / 24 = 65543.3
                        {{12, 0, 0, 0}, 786520},  // half the day
                        {{23, 59, 59, 99}, 1573039}};
  for (const Case& c : cases) EXPECT_EQ(machine::BiosTicksFromTime(c.time), c.ticks);
}

// The tick count wraps from 1573039 to 0 and raises the midnight flag, while the count since
// power-on carries on.
TEST(BiosDataAreaTest, RollsOverAtMidnight) {
  BiosDataArea bda({23, 59, 59, 99});
  EXPECT_EQ(bda.TickCount(), 0x1800AFu);
  EXPECT_EQ(bda.MidnightFlag(), 0);
  bda.TimerTick();
  EXPECT_EQ(bda.TickCount(), 0u);
  EXPECT_EQ(bda.MidnightFlag(), 1);
  EXPECT_EQ(bda.TicksSincePowerOn(), 1u);
  const DosTime t = bda.TimeOfDay();
  EXPECT_EQ(t.hour, 0);  // 23:59:59.99 + 5.49 hundredths
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.hundredths, 4);
}

// The elapsed ticks are converted in one piece and rounded once. Rounding each tick to 5
// hundredths would make 182 ticks 9.10 s instead of 9.99 s. Times past midnight wrap, as the
// 18-hour case shows.
TEST(BiosDataAreaTest, DosTimeFollowsTheTicks) {
  const DosTime start{12, 34, 56, 0};
  struct Case {
    uint64_t ticks;
    DosTime time;
  };
  const Case cases[] = {{0, {12, 34, 56, 0}},
                        {1, {12, 34, 56, 5}},
                        {2, {12, 34, 56, 10}},
                        {182, {12, 35, 5, 99}},        // 182 ticks are 9.996 s
                        {1573040, {12, 34, 56, 0}},    // a whole day
                        {18 * 65543, {6, 34, 55, 67}}};  // 6 ticks short of 18 h
  for (const Case& c : cases) {
    const DosTime t = machine::DosTimeAfter(start, c.ticks);
    EXPECT_EQ((std::vector<int>{t.hour, t.minute, t.second, t.hundredths}),
              (std::vector<int>{c.time.hour, c.time.minute, c.time.second, c.time.hundredths}))
        << c.ticks;
  }
}

}  // namespace
