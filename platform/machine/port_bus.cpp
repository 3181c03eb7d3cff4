/*
 * Fills a table from port to slot number, then looks up the device for word accesses through it,
 * low byte before high.
 */
#include "platform/machine/port_bus.h"

#include <cassert>

namespace machine {

PortBus::PortBus() {
  slotOfPort_.fill(0);
  slots_.reserve(kMaxSlots);
  // Takes index 0, so the ports zeroed above find a null device until Map claims them.
  slots_.push_back(Slot{nullptr, 0, 0});
}

void PortBus::Map(uint16_t firstPort, uint32_t count, PortDevice& device, uint16_t firstOffset) {
  assert(count >= 1 && firstPort + count <= 65536u);
  assert(slots_.size() < kMaxSlots);
  // The assert above bounds this at 255, which fits a byte; replaced mappings still use up their
  // slots.
  const auto slot = static_cast<uint8_t>(slots_.size());
  slots_.push_back(Slot{&device, firstPort, firstOffset});
  for (uint32_t i = 0; i < count; ++i) slotOfPort_[firstPort + i] = slot;
}

uint16_t PortBus::ReadWord(uint16_t port, VirtualTime now) {
  uint16_t offset;
  PortDevice* device = DeviceAt(port, offset);
  if (device && device->TakesWordAt(offset)) return device->ReadWord(offset, now);
  const uint8_t low = device ? device->ReadByte(offset, now) : kFloatingByte;
  // The cast wraps, so a split word at 0xFFFF takes its high byte from port 0.
  const uint8_t high = ReadByte(static_cast<uint16_t>(port + 1), now);
  return static_cast<uint16_t>(low | (high << 8));
}

void PortBus::WriteWord(uint16_t port, uint16_t value, VirtualTime now) {
  uint16_t offset;
  PortDevice* device = DeviceAt(port, offset);
  if (device && device->TakesWordAt(offset)) {
    device->WriteWord(offset, value, now);
    return;
  }
  if (device) device->WriteByte(offset, static_cast<uint8_t>(value & 0xFF), now);
  WriteByte(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8), now);
}

}  // namespace machine
