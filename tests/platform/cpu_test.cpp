#include "platform/cpu.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/dos.h"
#include "platform/ports.h"
#include "platform/machine/bios_data_area.h"
#include "platform/machine/pic8259.h"
#include "platform/machine/pit8253.h"
#include "support/test_machine.h"

namespace {

int depth = 0;
int maxDepthBeforeEoi = 0;
int entries = 0;
bool flagInside = true;

void ProgramPit(uint16_t divisor) {
  OutPortByte(0x43, 0x36);
  OutPortByte(0x40, static_cast<uint8_t>(divisor & 0xFF));
  OutPortByte(0x40, static_cast<uint8_t>(divisor >> 8));
}

// Enables interrupts at once, as the player's handler does, and the first
// time works through three timer periods (1 ms each) before its end of
// interrupt. (Were it always slower than the period, the foreground would
// never run again, on the real machine as here.)
void SlowHandlerWithSti() {
  ++entries;
  ++depth;
  EnableInterrupts();
  machine::Current().Idle(entries == 1 ? 3'000'000 : 100'000);
  maxDepthBeforeEoi = std::max(maxDepthBeforeEoi, depth);
  --depth;
  DisableInterrupts();
  OutPortByte(0x20, 0x20);
}

TEST(CpuTest, HandlerThatEnablesInterruptsIsNotReenteredBeforeItsEoi) {
  test::TestMachine t;
  DosSetVector(0x08, &SlowHandlerWithSti);
  DisableInterrupts();
  ProgramPit(1193);  // 1000.15 interrupts a second
  t.pc.Idle(t.pc.Pit().NextRisingEdgeNs() - t.pc.Now());
  entries = 0;
  EnableInterrupts();
  t.pc.Idle(20'000'000);
  EXPECT_EQ(maxDepthBeforeEoi, 1);
  // The ticks during the first handler merge into one request, taken as
  // soon as it returns (both inside EnableInterrupts); then one entry per
  // period in the 20 ms that follow.
  EXPECT_EQ(entries, 22);
}

void RecordFlag() {
  ++entries;
  flagInside = InterruptsEnabled();
}
void EnableAndReturn() {
  ++entries;
  EnableInterrupts();
}

TEST(CpuTest, SoftwareInterruptSavesClearsAndRestoresTheFlag) {
  test::TestMachine t;
  entries = 0;
  DosSetVector(0x99, &RecordFlag);
  SoftwareInterrupt(0x99);
  EXPECT_FALSE(flagInside);
  EXPECT_TRUE(InterruptsEnabled());
  DisableInterrupts();
  SoftwareInterrupt(0x99);  // INT n runs whatever the flag
  EXPECT_EQ(entries, 2);
  EXPECT_FALSE(InterruptsEnabled());
  DosSetVector(0x99, &EnableAndReturn);
  SoftwareInterrupt(0x99);
  EXPECT_FALSE(InterruptsEnabled());  // the interrupt return restores it
}

TEST(CpuTest, CallAsInterruptRestoresTheFlagPushedBeforeIt) {
  test::TestMachine t;
  entries = 0;
  DisableInterrupts();
  CallAsInterrupt(&RecordFlag);
  EXPECT_FALSE(flagInside);
  CallAsInterrupt(&EnableAndReturn);
  EXPECT_FALSE(InterruptsEnabled());
  EnableInterrupts();
  CallAsInterrupt(&RecordFlag);  // PUSHF + CALL FAR leaves the flag as it is
  EXPECT_TRUE(flagInside);
  EXPECT_EQ(entries, 3);
}

int keyboardEntries = 0;
void KeyboardWithEoi() {
  ++keyboardEntries;
  OutPortByte(0x20, 0x20);
}
// Reaches the BIOS timer handler by a software interrupt while a keyboard
// request waits behind the timer level in service.
void TimerThatChains() {
  SoftwareInterrupt(0x50);
}

TEST(CpuTest, EoiInsideASoftwareInterruptLetsAWaitingRequestIn) {
  test::TestMachine t;
  keyboardEntries = 0;
  DosSetVector(0x50, machine::Machine::BiosTimerHandler());
  DosSetVector(0x08, &TimerThatChains);
  DosSetVector(0x09, &KeyboardWithEoi);
  // Hold off IRQ 1 with a timer level in service: no EOI is sent by anything
  // but the chained BIOS handler, and the keyboard request arrives first.
  DisableInterrupts();
  t.pc.Idle(t.pc.Pit().NextRisingEdgeNs() - t.pc.Now());
  t.pc.RaiseIrq(1);
  EnableInterrupts();
  EXPECT_EQ(keyboardEntries, 1);
  EXPECT_EQ(t.pc.Pic().Isr(), 0);
  EXPECT_EQ(t.pc.BiosTickCount(), machine::BiosTicksFromTime(t.pc.Config().startTime) + 1);
}

TEST(CpuTest, InterruptFlagFunctions) {
  test::TestMachine t;
  EXPECT_TRUE(InterruptsEnabled());
  DisableInterrupts();
  EXPECT_FALSE(InterruptsEnabled());
  EXPECT_FALSE(t.pc.InterruptFlag());
  EnableInterrupts();
  EXPECT_TRUE(t.pc.InterruptFlag());
}

}  // namespace
