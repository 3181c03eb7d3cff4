// The early ends of a run: too little heap, credits that cannot be written.
#include "demo/demo_sequence.h"

#include <gtest/gtest.h>

#include "demo/demo_sequence/demo_run.h"

namespace {

using namespace test;  // the shared host and readers of these tests

TEST(DemoSequence, HeapShortageForEitherFrameBufferEndsWith203InTextMode) {
  // The first size is too small for even one 320 by 200 buffer of 64000 bytes. The second grants
  // one and leaves about 36000, so the request for the other fails.
  for (const uint32_t heapBytes : {1000u, 100000u}) {
    SCOPED_TRACE(heapBytes);
    machine::MachineConfig config = TracedConfig();
    config.heapBytes = heapBytes;
    WholeRun run(config);
    const machine::RunResult result = RunWithPresetMask(run);
    const std::string& message = run.host.memory.Stderr();
    EXPECT_EQ(result.exitCode, 203);
    EXPECT_EQ(PicMask(run.pc), kPresetPicMask);
    ExpectKeyboardMaskedForTheWholeRun(run.host);
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_NE(message.find("heap"), std::string::npos) << message;
    EXPECT_TRUE(run.host.memory.Stdout().empty());
    // The shortage must be found before the switch to graphics, so not even one graphics frame may
    // be shown.
    for (const auto& f : run.host.frames) ASSERT_FALSE(f.graphics);
    EXPECT_TRUE(InTextMode(run.pc));
    // With 100000 bytes the first buffer was granted, so the early end has to give it back too.
    EXPECT_EQ(run.pc.HeapBytesInUse(), 0u);
  }
}

TEST(DemoSequence, FailedCreditsEndWith101AfterRestoringTheMask) {
  WholeRun run(TracedConfig());
  // Only standard output fails; the error message is read from the separate Stderr record.
  run.host.memory.FailStdout(true);
  const machine::RunResult result = RunWithPresetMask(run);
  const std::string& message = run.host.memory.Stderr();
  EXPECT_EQ(result.exitCode, 101);
  // A mask left as the run sets it would read 0xBA here, 0xB8 with bit 1 added.
  EXPECT_EQ(PicMask(run.pc), kPresetPicMask);
  ExpectKeyboardMaskedForTheWholeRun(run.host);
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
  EXPECT_NE(message.find("credits"), std::string::npos) << message;
  EXPECT_TRUE(InTextMode(run.pc));
}

}  // namespace
