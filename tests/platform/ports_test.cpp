/*
 * Drives the port functions against a test machine and checks what they return, how far they move
 * its clock and, when tracing is on, what the host recorded. The functions take no machine
 * argument, so each test builds its machine before the first access, and that order must stay.
 */
#include "platform/ports.h"

#include <gtest/gtest.h>

#include "platform/machine/pit8253.h"
#include "support/test_machine.h"

namespace {

machine::MachineConfig Tracing() {
  machine::MachineConfig config = test::DefaultTestConfig();
  config.tracePorts = true;
  return config;
}

TEST(PortsTest, EveryAccessIsTracedWithItsTimeWidthDirectionAndValue) {
  test::TestMachine t(Tracing());
  OutPortByte(0x3C8, 5);
  OutPortWord(0x300, 0x1234);
  EXPECT_EQ(InPortByte(0x21), 0xFC);
  EXPECT_EQ(InPortWord(0x300), 0xFFFF);
  const auto& trace = t.host.Trace();
  ASSERT_EQ(trace.size(), 4u);
  struct Expected {
    machine::VirtualTime time;
    uint16_t port, value;
    uint8_t width;
    bool write;
  };
  // An entry carries the time at which its access began: each access here takes 1000 ns, words as
  // long as bytes, so the fourth starts at 3000 and the clock ends at 4000.
  const Expected expected[] = {{0, 0x3C8, 5, 8, true},
                               {1000, 0x300, 0x1234, 16, true},
                               {2000, 0x21, 0xFC, 8, false},
                               {3000, 0x300, 0xFFFF, 16, false}};
  for (size_t i = 0; i < trace.size(); ++i) {
    EXPECT_EQ(trace[i].time, expected[i].time) << i;
    EXPECT_EQ(trace[i].port, expected[i].port) << i;
    EXPECT_EQ(trace[i].value, expected[i].value) << i;
    EXPECT_EQ(trace[i].widthBits, expected[i].width) << i;
    EXPECT_EQ(trace[i].write, expected[i].write) << i;
  }
  EXPECT_EQ(t.pc.Now(), 4000u);
}

TEST(PortsTest, NoTraceUnlessAsked) {
  test::TestMachine t;
  OutPortByte(0x3C8, 5);
  EXPECT_TRUE(t.host.Trace().empty());
}

TEST(PortsTest, WordAccessToByteDevicesSplits) {
  test::TestMachine t;
  OutPortWord(0x3C8, 0x0307);  // write index 7, then red 3 of entry 7
  OutPortByte(0x3C9, 4);
  OutPortByte(0x3C9, 5);
  OutPortByte(0x3C7, 7);
  // The low byte from 0x3C9 (red), the high byte from 0x3CA, where nothing answers.
  EXPECT_EQ(InPortWord(0x3C9), 0xFF03);
  // The word read took only red from the DAC, so the next read gives green.
  EXPECT_EQ(InPortByte(0x3C9), 4);
}

TEST(PortsTest, TheMachinesHandlersAppearInTheTrace) {
  test::TestMachine t(Tracing());
  // The test touches no port itself, so the one entry comes from the interrupt taken while idling.
  t.pc.Idle(t.pc.Pit().NextRisingEdgeNs());
  // The BIOS timer handler's end of interrupt, right after the edge.
  ASSERT_EQ(t.host.Trace().size(), 1u);
  EXPECT_EQ(t.host.Trace()[0].port, 0x20);
  EXPECT_EQ(t.host.Trace()[0].value, 0x20);
  EXPECT_TRUE(t.host.Trace()[0].write);
}

}  // namespace
