#include "host/core/pacer.h"

#include <gtest/gtest.h>

namespace host {
namespace {

constexpr int64_t kMs = 1'000'000;

TEST(PacerTest, TheMachineRunsALeadAheadOfWhatIsShown) {
  Pacer pacer(60 * kMs);
  const int64_t start = 5'000 * kMs;  // any steady clock
  EXPECT_FALSE(pacer.Started());
  // The first retrace comes late in virtual time (set-up): it starts the pace.
  EXPECT_EQ(pacer.ResumeAt(1'000 * kMs, start), start);
  EXPECT_TRUE(pacer.Started());
  EXPECT_EQ(pacer.ShownTime(start), 940 * kMs);
  EXPECT_EQ(pacer.WallTimeOf(1'000 * kMs), start + 60 * kMs);
  // Computed at once, the next frames wait until they are a lead ahead.
  EXPECT_EQ(pacer.ResumeAt(1'014 * kMs, start + 1 * kMs), start + 14 * kMs);
  EXPECT_EQ(pacer.ResumeAt(1'500 * kMs, start + 2 * kMs), start + 500 * kMs);
  // Late, but not by much: no waiting, and the pace holds.
  EXPECT_EQ(pacer.ResumeAt(1'600 * kMs, start + 700 * kMs), start + 600 * kMs);
  EXPECT_EQ(pacer.ShownTime(start + 700 * kMs), 1'640 * kMs);
}

TEST(PacerTest, AMachineFarBehindStartsThePaceAgain) {
  Pacer pacer(60 * kMs);
  pacer.ResumeAt(0, 0);
  // 100 ms of virtual time took a second of wall time: shown time ran 840 ms past it.
  const int64_t wall = 1'000 * kMs;
  EXPECT_EQ(pacer.ResumeAt(100 * kMs, wall), wall);
  EXPECT_EQ(pacer.ShownTime(wall), 40 * kMs);
  EXPECT_EQ(pacer.ResumeAt(114 * kMs, wall), wall + 14 * kMs);
}

TEST(PacerTest, FollowsTheAudioClockSlowlyAndSnapsToItWhenFarOff) {
  Pacer pacer(60 * kMs);
  pacer.FollowAudio(123, 456);  // ignored before the pace starts
  pacer.ResumeAt(0, 0);
  const int64_t wall = 10'000 * kMs;
  ASSERT_EQ(pacer.ShownTime(wall), 9'940 * kMs);

  // The sound device lags 32 ms behind: each report closes 1/32 of the gap.
  pacer.FollowAudio(9'908 * kMs, wall);
  EXPECT_EQ(pacer.ShownTime(wall), 9'939 * kMs);
  for (int i = 0; i < 300; ++i) pacer.FollowAudio(9'908 * kMs, wall);
  EXPECT_NEAR(static_cast<double>(pacer.ShownTime(wall)), 9'908.0 * kMs, 1.0 * kMs);

  // Ahead as well as behind.
  pacer.FollowAudio(9'940 * kMs, wall);
  EXPECT_GT(pacer.ShownTime(wall), 9'908 * kMs);

  // A second off (a stall of the device): taken at once.
  pacer.FollowAudio(8'900 * kMs, wall);
  EXPECT_EQ(pacer.ShownTime(wall), 8'900 * kMs);
  pacer.FollowAudio(9'500 * kMs, wall);
  EXPECT_EQ(pacer.ShownTime(wall), 9'500 * kMs);

  // Taken at once however small the gap, and never before the pace starts.
  pacer.TakeAudio(9'490 * kMs, wall);
  EXPECT_EQ(pacer.ShownTime(wall), 9'490 * kMs);
  Pacer idle(60 * kMs);
  idle.TakeAudio(123, 456);
  EXPECT_FALSE(idle.Started());
}

}  // namespace
}  // namespace host

namespace host {
namespace {

TEST(PacerTest, APauseDelaysEverythingStillToComeWithoutAJump) {
  Pacer pacer(40 * kMs);
  pacer.ResumeAt(0, 0);
  EXPECT_EQ(pacer.ResumeAt(100 * kMs, 60 * kMs), 100 * kMs);
  // Paused at wall 60 ms, where 20 ms were being shown, for three seconds.
  pacer.Delay(3'000 * kMs);
  const int64_t resumed = 3'060 * kMs;
  EXPECT_EQ(pacer.ShownTime(resumed), 20 * kMs);
  // The machine waits as before the pause: no restart of the pace (far
  // behind as it looks), no frames rushed through to catch up.
  EXPECT_EQ(pacer.ResumeAt(114 * kMs, resumed), resumed + 54 * kMs);
  EXPECT_EQ(pacer.WallTimeOf(100 * kMs), resumed + 80 * kMs);
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// After a seek the first frame is shown at once, and at a quarter, half,
// double or four times the speed virtual time runs that much slower or
// faster against the wall clock, the lead and the lag counted on the wall.
TEST(PacerTest, ASeekStartsThePaceAtOnceAndTheSpeedScalesIt) {
  struct Case {
    int quarters;
    int64_t wallFor100Ms;  // wall time that 100 ms of virtual time take
  };
  for (const Case c : {Case{1, 400 * kMs}, Case{2, 200 * kMs}, Case{4, 100 * kMs}, Case{8, 50 * kMs},
                       Case{16, 25 * kMs}}) {
    SCOPED_TRACE(c.quarters);
    Pacer pacer(40 * kMs);
    pacer.SetSpeed(c.quarters);
    const int64_t wall = 7'000 * kMs;
    pacer.StartAt(24'000 * kMs, wall);
    EXPECT_TRUE(pacer.Started());
    EXPECT_EQ(pacer.ShownTime(wall), 24'000 * kMs);
    EXPECT_EQ(pacer.WallTimeOf(24'100 * kMs), wall + c.wallFor100Ms);
    EXPECT_EQ(pacer.ShownTime(wall + c.wallFor100Ms), 24'100 * kMs);
    // The machine may run the lead ahead, in wall time.
    EXPECT_EQ(pacer.ResumeAt(24'100 * kMs, wall), wall + c.wallFor100Ms - 40 * kMs);
    // Far behind on the wall clock, whatever the speed: the pace starts again.
    const int64_t late = wall + c.wallFor100Ms + Pacer::kMaxLagNs + 1;
    EXPECT_EQ(pacer.ResumeAt(24'100 * kMs, late), late);
    EXPECT_EQ(pacer.WallTimeOf(24'100 * kMs), late + 40 * kMs);
  }
  Pacer stopped(40 * kMs);
  stopped.StartAt(0, 0);
  stopped.Stop();
  EXPECT_FALSE(stopped.Started());
}

}  // namespace
}  // namespace host
