// A device on the PC's I/O bus. The machine maps its base ports; the device
// sees offsets relative to its own base and the virtual time of the access.
#pragma once

#include <cstdint>

#include "platform/machine/timing.h"

namespace machine {

class PortDevice {
 public:
  virtual ~PortDevice() = default;

  virtual uint8_t ReadByte(uint16_t offset, VirtualTime now) = 0;
  virtual void WriteByte(uint16_t offset, uint8_t value, VirtualTime now) = 0;

  // For a byte read at offset that has no side effect and answers a
  // function of time alone, one that changes as time goes by: the first time
  // after now at which the answer's bits in mask differ from those at now
  // (kNeverNs if they never do). Everywhere else, now itself. The machine
  // lets a program's loop on such a port skip the host calls of the reads in
  // between (machine_impl.h). A port that never changes is not one: programs
  // read those a counted number of times to wait (the GF1 driver's delays),
  // not until something changes.
  virtual VirtualTime ReadConstantUntilNs(uint16_t /*offset*/, VirtualTime now, uint8_t /*mask*/) {
    return now;
  }

  // A device that takes a 16-bit access at an offset as one access says so;
  // elsewhere the bus splits it into the low byte at the offset and the high
  // byte at the offset above.
  virtual bool TakesWordAt(uint16_t /*offset*/) const { return false; }
  virtual uint16_t ReadWord(uint16_t offset, VirtualTime now) {
    const uint16_t low = ReadByte(offset, now);
    return static_cast<uint16_t>(low | (ReadByte(static_cast<uint16_t>(offset + 1), now) << 8));
  }
  virtual void WriteWord(uint16_t offset, uint16_t value, VirtualTime now) {
    WriteByte(offset, static_cast<uint8_t>(value & 0xFF), now);
    WriteByte(static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8), now);
  }
};

}  // namespace machine
