#include "platform/dos.h"

#include <gtest/gtest.h>

#include "support/test_machine.h"

namespace {

void Handler() {}

TEST(DosTest, VectorsRoundTrip) {
  test::TestMachine t;
  const InterruptHandler before = DosGetVector(0x08);
  EXPECT_EQ(before, machine::Machine::BiosTimerHandler());
  DosSetVector(0x08, &Handler);
  EXPECT_EQ(DosGetVector(0x08), &Handler);
  EXPECT_EQ(t.pc.Vector(0x08), &Handler);
  DosSetVector(0x08, before);
  EXPECT_EQ(t.pc.Vector(0x08), before);
}

TEST(DosTest, TimeStartsAtTheConfiguredTimeAndFollowsTheBiosTicks) {
  machine::MachineConfig config = test::DefaultTestConfig();
  config.startTime = {23, 59, 58, 50};
  test::TestMachine t(config);
  DosTime time = DosGetTime();
  EXPECT_EQ((std::vector<int>{time.hour, time.minute, time.second, time.hundredths}),
            (std::vector<int>{23, 59, 58, 50}));
  t.pc.Idle(3'000'000'000);  // 54 ticks: 2.97 s, past midnight
  time = DosGetTime();
  EXPECT_EQ((std::vector<int>{time.hour, time.minute, time.second, time.hundredths}),
            (std::vector<int>{0, 0, 1, 46}));
}

TEST(DosTest, TimeStandsStillWithoutTheBiosTimerHandler) {
  test::TestMachine t;
  DosSetVector(0x08, &Handler);  // no EOI, no count: the clock stops, as on DOS
  t.pc.Idle(2'000'000'000);
  const DosTime time = DosGetTime();
  EXPECT_EQ((std::vector<int>{time.hour, time.minute, time.second, time.hundredths}),
            (std::vector<int>{12, 34, 56, 0}));
}

TEST(DosTest, StdoutReachesTheHostAndReportsFailure) {
  test::TestMachine t;
  const uint8_t text[] = {'h', 'i', '\r', '\n', 0};
  EXPECT_TRUE(DosWriteStdout(text, 5));
  EXPECT_TRUE(DosWriteStdout(text, 0));
  EXPECT_EQ(t.host.Stdout(), std::string("hi\r\n\0", 5));
  t.host.FailStdout(true);
  EXPECT_FALSE(DosWriteStdout(text, 2));
  EXPECT_EQ(t.host.Stdout().size(), 5u);
}

void ExitFromAnInterruptHandler() { DosExit(42); }
void ProgramThatExitsInsideAHandler() {
  DosSetVector(0x60, &ExitFromAnInterruptHandler);
  SoftwareInterrupt(0x60);
  ADD_FAILURE() << "DosExit returned";
}

TEST(DosTest, ExitUnwindsEvenFromInsideAHandler) {
  host::MemoryHost host;
  machine::Machine pc(test::DefaultTestConfig(), host);
  const machine::RunResult result = machine::RunProgram(pc, nullptr, &ProgramThatExitsInsideAHandler);
  EXPECT_EQ(result.exitCode, 42);
  EXPECT_FALSE(result.stoppedByHost);
}

}  // namespace
