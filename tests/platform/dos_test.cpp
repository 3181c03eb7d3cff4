/*
 * Exercises the DOS services against a simulated machine: interrupt vectors, the clock, standard
 * output and program exit. Most tests create a TestMachine and call the services directly. Those
 * concerned with starting or ending a program build a Machine on a MemoryHost and hand a plain
 * function to RunProgram, then inspect the result, the screen and the captured output.
 */
#include "platform/dos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/machine/vga.h"

#include "support/test_machine.h"

namespace {

void Handler() {}

// The vector is checked both through the DOS call and in the machine itself, so a set and get that
// merely agreed with each other would not pass.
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
  // The length alone decides what is written: the zero byte is output like any other, and the
  // expected string needs its explicit length of 5 for the same reason.
  const uint8_t text[] = {'h', 'i', '\r', '\n', 0};
  EXPECT_TRUE(DosWriteStdout(text, 5));
  EXPECT_TRUE(DosWriteStdout(text, 0));
  EXPECT_EQ(t.host.Stdout(), std::string("hi\r\n\0", 5));
  t.host.FailStdout(true);
  EXPECT_FALSE(DosWriteStdout(text, 2));
  EXPECT_EQ(t.host.Stdout().size(), 5u);
}

// The console's screen side: the bytes land on the text page through the
// teletype while the host gets them unchanged; mode 13h shows none of them.
TEST(DosTest, StdoutAppearsOnTheTextScreenAndReachesTheHostUnchanged) {
  test::TestMachine t;
  const uint8_t* cells = t.pc.Video().Memory().Text();
  const uint8_t line[] = {'s', 'y', 'd', 0x84, '\r', '\n', '\t', '!'};
  ASSERT_TRUE(DosWriteStdout(line, sizeof line));
  EXPECT_EQ(t.host.Stdout(), std::string(reinterpret_cast<const char*>(line), sizeof line));
  // Each cell is a character byte followed by an attribute byte, so column 3 starts at byte 6.
  EXPECT_EQ(cells[6], 0x84);
  EXPECT_EQ(cells[7], 0x07);
  // The tab moves from column 0 to column 8 of the second row, and the cursor ends one cell after
  // the '!'.
  EXPECT_EQ(cells[2 * (80 + 8)], '!');
  EXPECT_EQ(t.pc.Video().Cursor().location, 80 + 9);

  BiosSetVideoMode(kVideoMode320x200x256);
  // Taken after the mode change, so the comparison covers the write alone.
  const std::vector<uint8_t> before(cells, cells + machine::kTextPageBytes);
  ASSERT_TRUE(DosWriteStdout(line, sizeof line));
  EXPECT_EQ(std::vector<uint8_t>(cells, cells + machine::kTextPageBytes), before);
  EXPECT_EQ(t.host.Stdout().size(), 2 * sizeof line);
}

void WriteOneLine() {
  const uint8_t line[] = {'h', 'i', '\r', '\n'};
  DosWriteStdout(line, sizeof line);
}

// Started with a command, a program runs between two DOS prompts on the
// screen, which never reach standard output.
TEST(DosTest, AProgramStartedFromThePromptLeavesThePromptUnderItsOutput) {
  host::MemoryHost host;
  machine::Machine pc(test::DefaultTestConfig(), host);
  machine::RunProgram(pc, nullptr, &WriteOneLine, "HELLO");
  EXPECT_EQ(host.Stdout(), "hi\r\n");
  EXPECT_EQ(pc.Now(), 0u);
  auto rowText = [&](int row) {
    const uint8_t* cells = pc.Video().Memory().Text() + 160 * row;
    std::string text;
    for (int column = 0; column < 80; ++column) text += static_cast<char>(cells[2 * column]);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, which yields an empty
    // string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(rowText(0), "C:\\>HELLO");
  EXPECT_EQ(rowText(1), "hi");
  // The program's own line end leaves the cursor on row 2; the prompt then starts one row further
  // down.
  EXPECT_EQ(rowText(2), "");
  EXPECT_EQ(rowText(3), "C:\\>");
  EXPECT_EQ(pc.Video().Cursor().location, 3 * 80 + 4);
}

void ExitFromAnInterruptHandler() { DosExit(42); }
void ProgramThatExitsInsideAHandler() {
  DosSetVector(0x60, &ExitFromAnInterruptHandler);
  SoftwareInterrupt(0x60);
  ADD_FAILURE() << "DosExit returned";
}

// DosExit must abandon the handler, the SoftwareInterrupt call and the program itself, and still
// deliver its code to RunProgram. The ADD_FAILURE line is reached only if control comes back.
TEST(DosTest, ExitUnwindsEvenFromInsideAHandler) {
  host::MemoryHost host;
  machine::Machine pc(test::DefaultTestConfig(), host);
  const machine::RunResult result = machine::RunProgram(pc, nullptr, &ProgramThatExitsInsideAHandler);
  EXPECT_EQ(result.exitCode, 42);
  EXPECT_FALSE(result.stoppedByHost);
}

}  // namespace
