// PlayerInit and SetTimerDivisor on the machine.
#include <gtest/gtest.h>

#include <cstring>

#include "gus/gf1.h"
#include "gus/sample_memory.h"
#include "modload/module_header.h"
#include "modload/pattern_conversion.h"
#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/machine/gf1_card.h"
#include "platform/machine/pit8253.h"
#include "platform/machine/timing.h"
#include "player/player_rig.h"
#include "player/player_state.h"
#include "support/test_machine.h"

namespace test {
namespace {

// Keeps writes to the channel 0 data port (0x40) and the control port (0x43) in trace order. A
// comparison with its result therefore checks the order of the bytes as well as their values.
std::vector<std::pair<uint16_t, uint16_t>> PitWrites(const std::vector<machine::PortAccess>& trace) {
  std::vector<std::pair<uint16_t, uint16_t>> writes;
  for (const machine::PortAccess& access : trace) {
    if (access.write && (access.port == 0x40 || access.port == 0x43)) {
      writes.emplace_back(access.port, access.value);
    }
  }
  return writes;
}

void SomeTimerHandler() {}

TEST(PlayerInit, ClearsTheSongTablesAndTheCard) {
  TestMachine t(TracingConfig());
  ResetGf1Data();
  ResetSampleMemoryData();
  ResetModuleHeaderData();
  ResetPatternData();
  ResetPlayerStateData();
  GusDetect();
  GusInit();
  // Forty bytes are filled although 32 are to be cleared, so that the byte at address 32 can show
  // where the clearing ends.
  for (int32_t a = 0; a < 40; ++a) GusPoke(a, 0x5A);
  std::memset(orders, 7, sizeof(orders));
  instruments[31].length = 100;
  instruments[4].finetune = 3;
  static Pattern block;
  patterns[12] = &block;
  gusMemoryPointer = 0x12345;
  gusBankBase = 0x40000;
  currentRow = nextRow = 33;
  // Hooked before PlayerInit, which must save whatever vector it finds at that moment.
  DosSetVector(0x08, &SomeTimerHandler);
  // The set-up above also writes to the card; without this its writes would be decoded along with
  // those of PlayerInit.
  t.host.ClearTrace();

  PlayerInit();

  for (int32_t a = 0; a < 32; ++a) EXPECT_EQ(t.pc.Gf1()->PeekMemory(uint32_t(a)), 0) << a;
  EXPECT_EQ(t.pc.Gf1()->PeekMemory(32), 0x5A);
  EXPECT_EQ(gusMemoryPointer, 16);
  EXPECT_EQ(gusBankBase, 0);
  for (uint8_t entry : orders) EXPECT_EQ(entry, 0);
  EXPECT_EQ(instruments[31].length, 0);
  EXPECT_EQ(instruments[4].finetune, 0);
  EXPECT_EQ(patterns[12], nullptr);
  EXPECT_EQ(currentRow, 0);
  EXPECT_EQ(nextRow, 0);
  EXPECT_EQ(savedTimerVector, &SomeTimerHandler);
  EXPECT_EQ(masterVolume, 14);
  EXPECT_EQ(frequencyTable[428], 194);

  // Volume 0 on voices 1..14, then the stops.
  std::vector<VoiceOp> expected;
  for (uint8_t v = 1; v <= 14; ++v) expected.push_back(Volume(v, 0));
  for (uint8_t v = 1; v <= 14; ++v) expected.push_back(Stop(v));
  // The decoder takes each stop's own volume write of 0 as part of the stop, so the fourteen
  // volumes expected first must come from separate, earlier writes.
  EXPECT_EQ(DecodeVoiceOps(t.host.Trace()), expected);
}

// The song starts at 50 ticks a second on the PC's own timer clock.
static_assert(machine::kPitInputHz / kStartTimerDivisor == 50);

// Control word 0x36 selects channel 0, low byte then high byte, mode 3. 23863 is 0x5D37, so 0x37
// goes out before 0x5D. A divisor of 0 makes the chip count 65536, its longest period.
TEST(SetTimerDivisor, ProgramsChannelZero) {
  const struct {
    uint16_t divisor;
    uint16_t low;
    uint16_t high;
    uint32_t count;
  } cases[] = {{23863, 0x37, 0x5D, 23863}, {0, 0x00, 0x00, 65536}, {11697, 0xB1, 0x2D, 11697}};
  for (const auto& c : cases) {
    TestMachine t(TracingConfig());
    // Interrupts are turned off first so that the check after the call proves SetTimerDivisor
    // turns them on itself. A caller can't rely on them staying off across it.
    DisableInterrupts();
    SetTimerDivisor(c.divisor);
    EXPECT_TRUE(InterruptsEnabled());
    EXPECT_EQ(PitWrites(t.host.Trace()), (std::vector<std::pair<uint16_t, uint16_t>>{
                                             {0x43, 0x36}, {0x40, c.low}, {0x40, c.high}}));
    // In mode 3 a newly written count waits for the end of the running period, so CountInForce
    // would still give the old one before this edge.
    t.pc.Idle(t.pc.Pit().NextRisingEdgeNs() - t.pc.Now());
    EXPECT_EQ(t.pc.Pit().CountInForce(), c.count);
    EXPECT_EQ(t.pc.Pit().Mode(), 3);
  }
}

// The variables are first moved off their start values, so that the checks can't pass merely
// because nothing has touched them yet.
TEST(PlayerState, StartValuesOfTheProgramImage) {
  masterVolume = 16;
  panSeparation = 1;
  channels[3].volume = 50;
  ResetPlayerStateData();
  EXPECT_EQ(masterVolume, 14);
  EXPECT_EQ(panSeparation, 4);
  EXPECT_EQ(channels[3].volume, 0);
  EXPECT_EQ(savedTimerVector, nullptr);
}

}  // namespace
}  // namespace test
