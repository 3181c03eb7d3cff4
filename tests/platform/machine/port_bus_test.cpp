/*
 * Checks how the bus turns absolute ports into device offsets and words into bytes. Recording
 * devices are mapped over port ranges, the bus is read and written, and the log of calls each
 * device received is compared with the expected one. The recorder ignores the time, so the tests
 * pass 0.
 */
#include "platform/machine/port_bus.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A device that records what reaches it; it takes words at even offsets
// when asked to.
class Recorder final : public machine::PortDevice {
 public:
  explicit Recorder(bool words) : words_(words) {}
  // Answers with the offset itself, so the value read also tells which offset was reached.
  uint8_t ReadByte(uint16_t offset, machine::VirtualTime) override {
    log.push_back("rb" + std::to_string(offset));
    return static_cast<uint8_t>(offset);
  }
  void WriteByte(uint16_t offset, uint8_t value, machine::VirtualTime) override {
    log.push_back("wb" + std::to_string(offset) + "=" + std::to_string(value));
  }
  bool TakesWordAt(uint16_t offset) const override { return words_ && offset % 2 == 0; }
  uint16_t ReadWord(uint16_t offset, machine::VirtualTime) override {
    log.push_back("rw" + std::to_string(offset));
    // A split read would return two neighbouring offsets, so this value can only come from a whole
    // word access.
    return 0x1234;
  }
  void WriteWord(uint16_t offset, uint16_t value, machine::VirtualTime) override {
    log.push_back("ww" + std::to_string(offset) + "=" + std::to_string(value));
  }
  std::vector<std::string> log;

 private:
  bool words_;
};

TEST(PortBusTest, UnmappedPortsFloatHigh) {
  machine::PortBus bus;
  EXPECT_EQ(bus.ReadByte(0x220, 0), 0xFF);
  EXPECT_EQ(bus.ReadWord(0xFFFF, 0), 0xFFFF);
  bus.WriteWord(0x220, 1, 0);  // goes nowhere
}

TEST(PortBusTest, DevicesSeeOffsetsFromTheirBase) {
  machine::PortBus bus;
  Recorder card(false);
  bus.Map(0x240, 16, card, 0x000);
  // The same device again, with offsets from 0x100: port 0x345 becomes 0x100 + 5 = 261 in the log.
  bus.Map(0x340, 16, card, 0x100);
  EXPECT_EQ(bus.ReadByte(0x246, 0), 6);
  bus.WriteByte(0x345, 9, 0);
  EXPECT_EQ(bus.ReadByte(0x250, 0), 0xFF);  // one past the range
  EXPECT_EQ(card.log, (std::vector<std::string>{"rb6", "wb261=9"}));
}

TEST(PortBusTest, WordAccessesSplitUnlessTheDeviceTakesWords) {
  machine::PortBus bus;
  Recorder bytes(false);
  Recorder words(true);
  bus.Map(0x100, 4, bytes, 0);
  bus.Map(0x200, 4, words, 0);
  // The low byte comes from offset 0 and the high byte from offset 1, hence 0x0100.
  EXPECT_EQ(bus.ReadWord(0x100, 0), 0x0100);
  // Low byte first: 0xCD is 205 at offset 2, 0xAB is 171 at offset 3.
  bus.WriteWord(0x102, 0xABCD, 0);
  EXPECT_EQ(bytes.log, (std::vector<std::string>{"rb0", "rb1", "wb2=205", "wb3=171"}));
  EXPECT_EQ(bus.ReadWord(0x200, 0), 0x1234);
  bus.WriteWord(0x202, 7, 0);
  bus.WriteWord(0x201, 0x0102, 0);  // odd offset: split
  EXPECT_EQ(words.log, (std::vector<std::string>{"rw0", "ww2=7", "wb1=2", "wb2=1"}));
  // The high byte of a word at the last mapped port floats.
  EXPECT_EQ(bus.ReadWord(0x103, 0), 0xFF03);
}

TEST(PortBusTest, LaterMappingReplacesPortByPort) {
  machine::PortBus bus;
  Recorder first(false);
  Recorder second(false);
  bus.Map(0x20, 2, first, 0);
  // Takes over port 0x21 alone; port 0x20 must still reach the first device.
  bus.Map(0x21, 1, second, 5);
  bus.ReadByte(0x20, 0);
  bus.ReadByte(0x21, 0);
  EXPECT_EQ(first.log, (std::vector<std::string>{"rb0"}));
  EXPECT_EQ(second.log, (std::vector<std::string>{"rb5"}));
}

}  // namespace
