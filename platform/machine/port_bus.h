// The PC's I/O bus: 65536 byte ports, of which the machine maps ranges onto
// devices. A device sees offsets from its own base; a port that nothing
// answers reads 0xFF (0xFFFF for a word, as the floating ISA data lines do)
// and ignores writes.
//
// A 16-bit access goes to the device as one access where the device takes
// words at that offset; otherwise it is split into the low byte at the port
// and the high byte at the port above, each decoded on its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/machine/port_device.h"

namespace machine {

class PortBus {
 public:
  PortBus();

  // Ports firstPort .. firstPort + count - 1 answer as the device's offsets
  // firstOffset .. firstOffset + count - 1. A later mapping replaces an
  // earlier one port by port.
  void Map(uint16_t firstPort, uint32_t count, PortDevice& device, uint16_t firstOffset);

  // The device behind port and the offset it sees there; nullptr if none.
  PortDevice* DeviceAt(uint16_t port, uint16_t& offset) const {
    const Slot& slot = slots_[slotOfPort_[port]];
    offset = static_cast<uint16_t>(port - slot.firstPort + slot.firstOffset);
    return slot.device;
  }

  uint8_t ReadByte(uint16_t port, VirtualTime now) {
    uint16_t offset;
    PortDevice* device = DeviceAt(port, offset);
    return device ? device->ReadByte(offset, now) : kFloatingByte;
  }
  void WriteByte(uint16_t port, uint8_t value, VirtualTime now) {
    uint16_t offset;
    if (PortDevice* device = DeviceAt(port, offset)) device->WriteByte(offset, value, now);
  }
  // What PortDevice::ReadConstantUntilNs says for the device behind port;
  // now where nothing answers.
  VirtualTime ReadConstantUntilNs(uint16_t port, VirtualTime now, uint8_t mask) const {
    uint16_t offset;
    PortDevice* device = DeviceAt(port, offset);
    return device ? device->ReadConstantUntilNs(offset, now, mask) : now;
  }
  uint16_t ReadWord(uint16_t port, VirtualTime now);
  void WriteWord(uint16_t port, uint16_t value, VirtualTime now);

  static constexpr uint8_t kFloatingByte = 0xFF;

 private:
  struct Slot {
    PortDevice* device;    // nullptr: nothing answers
    uint16_t firstPort;    // first port of the mapping
    uint16_t firstOffset;  // the offset the device sees at firstPort
  };
  static constexpr size_t kMaxSlots = 256;

  std::array<uint8_t, 65536> slotOfPort_;  // slot index by port; slot 0 is "nothing"
  std::vector<Slot> slots_;
};

}  // namespace machine
