#include "host/core/runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/demo_sequence.h"
#include "host/core/memory_host.h"
#include "host/core/options.h"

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

}  // namespace
}  // namespace host
