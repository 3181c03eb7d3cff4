#include "host/core/runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/demo_sequence.h"
#include "host/core/memory_host.h"
#include "host/core/options.h"
#include "platform/machine/vga_font.h"

namespace host {
namespace {

struct RunCase {
  std::vector<std::string_view> args;
  int exitCode;
  bool credits;
  bool sound;
};

// The command line reaches the run: each option changes what the PC is.
TEST(RunnerTest, OptionsBuildThePcThatThePresentationRunsOn) {
  const std::vector<RunCase> cases = {
      {{"--clock", "12:34:56"}, 0, true, true},
      {{"--clock", "12:34:56", "--gus-port", "none"}, 0, true, false},
      {{"--clock", "12:34:56", "--heap-kb", "64"}, kExitHeapOverflow, false, false},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CommandLine line = ParseCommandLine(c.args);
    ASSERT_TRUE(line.run);
    MemoryHost host;
    const machine::RunResult result = RunPresentation(line.options.MachineConfig({}), host);
    EXPECT_FALSE(result.stoppedByHost);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(host.Stdout().ends_with("\r\n"), c.credits);
    bool audible = false;
    for (int16_t sample : host.Audio()) audible = audible || sample != 0;
    EXPECT_EQ(audible, c.sound);
  }
}

TEST(RunnerTest, EachRunStartsFromAFreshProgramImage) {
  const CommandLine line = ParseCommandLine(std::vector<std::string_view>{"--clock", "01:02:03"});
  MemoryHost first;
  MemoryHost second;
  ASSERT_EQ(RunPresentation(line.options.MachineConfig({}), first).exitCode, 0);
  ASSERT_EQ(RunPresentation(line.options.MachineConfig({}), second).exitCode, 0);
  EXPECT_EQ(first.RunHash(), second.RunHash());
}

// What the audience saw last: the DOS prompt's screen with the credits on
// it, in the text font, lingering for the time asked for. Each cell is
// checked against the font and the text the teletype put there, so a fault
// in the page, the console or the picture shows.
TEST(RunnerTest, TheRunEndsOnTheCreditsInTheTextFontWithThePromptUnderThem) {
  const CommandLine line = ParseCommandLine(std::vector<std::string_view>{"--clock", "12:34:56"});
  MemoryHost host;
  const machine::RunResult result = RunPresentation(line.options.MachineConfig({}), host, 5'000'000'000);
  ASSERT_EQ(result.exitCode, 0);
  EXPECT_FALSE(result.stoppedByHost);

  // Mode 03h homed the cursor; the credits took rows 0..7, DOS's line end
  // row 8, and its prompt waits on row 9.
  const std::vector<std::string> kRows = {
      "",
      "sammalkuu vallitta - syd\x84mell\x84",
      "loving code by zuvo",
      "caring music by umo",
      "happy graphics by zuvo",
      "",
      "tes loves kopu",
      "",
      "",
      "C:\\>",
  };
  const auto& frames = host.Frames();
  size_t textAtEnd = 0;
  while (textAtEnd < frames.size() && !frames[frames.size() - 1 - textAtEnd].graphicsMode) ++textAtEnd;
  EXPECT_GE(textAtEnd, 350u) << "5 s of frames at 70.086 Hz";
  EXPECT_LT(textAtEnd, 360u);
  const FrameRecord& last = frames.back();
  ASSERT_EQ(last.width, 720);
  ASSERT_EQ(last.height, 400);
  const bool cursorShown = last.number % 16 < 8;
  const std::vector<uint8_t>& pixels = host.LastPixels();
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const std::string text = row < static_cast<int>(kRows.size()) ? kRows[static_cast<size_t>(row)] : "";
      const auto code = static_cast<uint8_t>(column < static_cast<int>(text.size()) ? text[static_cast<size_t>(column)] : ' ');
      const bool cursorCell = row == 9 && column == 4;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 9; ++x) {
          bool ink = x < 8 && (machine::vgaFont8x16[code * 16 + y] & (0x80 >> x)) != 0;
          if (cursorCell && cursorShown && (y == 13 || y == 14)) ink = true;
          const size_t at = static_cast<size_t>((row * 16 + y) * 720 + column * 9 + x);
          ASSERT_EQ(pixels[at], ink ? 7 : 0) << "row " << row << ", column " << column << ", dot " << x << "," << y;
        }
      }
    }
  }
  // Light grey on black, as the text mode's colours 7 and 0 give them.
  EXPECT_EQ(host.LastPalette()[3 * 7], 0x2A);
  EXPECT_EQ(host.LastPalette()[0], 0);
  // The bytes on standard output are DOS's own, the prompt not among them.
  EXPECT_EQ(host.Stdout().size(), 120u);
  EXPECT_EQ(host.Stdout().find("C:\\>"), std::string::npos);
}

}  // namespace
}  // namespace host
