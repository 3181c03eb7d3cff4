#include "host/core/run_length.h"

#include <gtest/gtest.h>

#include "host/core/options.h"
#include "host/core/runner.h"
#include "host/memory/memory_host.h"

namespace host {
namespace {

// The length known beforehand is where the run itself ends: with and without
// the final screen's linger, and for a run cut short by its own error.
TEST(RunLength, EndsWhereTheRunEnds) {
  const struct {
    std::vector<std::string_view> args;
    machine::VirtualTime lingerNs;
  } cases[] = {
      {{"--clock", "12:00:00"}, 0},
      {{"--clock", "12:00:00"}, 2'000'000'000},
      {{"--clock", "12:00:00", "--heap-kb", "64"}, 0},
  };
  machine::VirtualTime unlingered = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const machine::MachineConfig config = ParseCommandLine(c.args).options.MachineConfig({});
    MemoryHost run;
    RunPresentation(config, run, c.lingerNs);
    const machine::VirtualTime expected = run.Frames().empty() ? 0 : run.Frames().back().time;
    EXPECT_EQ(RunLength(config, c.lingerNs), expected);
    if (c.lingerNs == 0 && unlingered == 0) unlingered = expected;
    if (c.lingerNs > 0) {
      EXPECT_NEAR(static_cast<double>(expected - unlingered), static_cast<double>(c.lingerNs), 2e7);
    }
  }
}

}  // namespace
}  // namespace host
