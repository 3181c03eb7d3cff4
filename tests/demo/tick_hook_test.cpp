#include "demo/tick_hook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/ports.h"
#include "support/test_machine.h"

namespace {

// What ran, in order: 'T' the tick procedure, 'P' the displaced timer
// handler, 'O' the vector 0x99 found at install.
std::string calls;
uint16_t totalTicksSeenByPrevious = 0;

void PreviousTimerHandler() {
  calls += 'P';
  totalTicksSeenByPrevious = totalTicks;
  OutPortByte(0x20, 0x20);
}
void OldTickVector() { calls += 'O'; }
void LoggingTickProcedure() {
  calls += 'T';
  CountTick();
}

class TickHook : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTickHookData();
    calls.clear();
    DosSetVector(kTimerVector, PreviousTimerHandler);
    DosSetVector(kTickProcedureVector, OldTickVector);
  }

  // Lets time pass in steps shorter than a tick until n more ticks have
  // reached the displaced handler (the BIOS count of 65536: about 55 ms each).
  void PassTicks(int n) {
    const size_t target = Count('P') + static_cast<size_t>(n);
    while (Count('P') < target) m.pc.Idle(1'000'000);
  }
  static size_t Count(char c) { return static_cast<size_t>(std::count(calls.begin(), calls.end(), c)); }

  test::TestMachine m;
};

TEST_F(TickHook, EachTickRunsTheProcedureFirstThenThePreviousHandlerOnce) {
  TickHookInstall(LoggingTickProcedure);
  EXPECT_EQ(m.pc.Vector(kTimerVector), TickHookHandler);
  EXPECT_EQ(m.pc.Vector(kTickProcedureVector), LoggingTickProcedure);
  EXPECT_EQ(chainedTimerVector, PreviousTimerHandler);
  EXPECT_EQ(savedTickVector, OldTickVector);

  PassTicks(5);
  EXPECT_EQ(calls, "TPTPTPTPTP");
  EXPECT_EQ(totalTicksSeenByPrevious, 5);  // counted before the previous handler ran
  EXPECT_EQ(totalTicks, 5);
  EXPECT_EQ(frameTicks, 5);
  EXPECT_EQ(lastFrameTicks, 0);
}

TEST_F(TickHook, InstallClearsTheCountersAndRemovalPutsBothVectorsBack) {
  totalTicks = 77;
  frameTicks = 12;
  lastFrameTicks = 3;
  TickHookInstall(CountTick);
  EXPECT_EQ(totalTicks, 0);
  EXPECT_EQ(frameTicks, 0);
  EXPECT_EQ(lastFrameTicks, 0);
  PassTicks(3);

  TickHookRemove();
  EXPECT_EQ(m.pc.Vector(kTimerVector), PreviousTimerHandler);
  EXPECT_EQ(m.pc.Vector(kTickProcedureVector), OldTickVector);
  calls.clear();
  PassTicks(4);
  EXPECT_EQ(calls, "PPPP");  // the previous handler still gets every tick
  EXPECT_EQ(totalTicks, 3);  // the counters keep their values
  EXPECT_EQ(frameTicks, 3);
}

TEST_F(TickHook, CountersWrapAt65536) {
  TickHookInstall(CountTick);
  totalTicks = 65535;
  frameTicks = 65535;
  PassTicks(2);
  EXPECT_EQ(totalTicks, 1);
  EXPECT_EQ(frameTicks, 1);
}

TEST(TickHookChain, InFrontOfTheBiosTimerTheTimeOfDayStillAdvances) {
  test::TestMachine m;
  ResetTickHookData();
  const InterruptHandler bios = m.pc.Vector(kTimerVector);
  ASSERT_EQ(bios, machine::Machine::BiosTimerHandler());
  const uint32_t biosTicksBefore = m.pc.BiosTickCount();
  TickHookInstall(CountTick);
  for (int i = 0; i < 1100; ++i) m.pc.Idle(1'000'000);  // 1.1 s: about 20 ticks at 18.2 Hz
  EXPECT_GE(totalTicks, 19);
  EXPECT_EQ(m.pc.BiosTickCount() - biosTicksBefore, totalTicks);
  TickHookRemove();
  EXPECT_EQ(m.pc.Vector(kTimerVector), bios);
}

}  // namespace
