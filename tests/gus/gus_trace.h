// Port traces of the driver's tests: the accesses a routine makes, compared
// by port, width and direction, and by value for writes.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/machine/host_sink.h"

namespace gustest {

struct Access {
  bool write;
  uint8_t widthBits;
  uint16_t port;
  uint16_t value;  // ignored for reads

  bool operator==(const Access& other) const {
    return write == other.write && widthBits == other.widthBits && port == other.port &&
           (!write || value == other.value);
  }
  friend std::ostream& operator<<(std::ostream& os, const Access& a) {
    return os << (a.write ? "out" : "in") << int{a.widthBits} << " 0x" << std::hex << a.port
              << (a.write ? " = 0x" : "") << (a.write ? a.value : 0) << std::dec;
  }
};

inline std::vector<Access> FromTrace(const std::vector<machine::PortAccess>& trace) {
  std::vector<Access> accesses;
  for (const machine::PortAccess& a : trace) accesses.push_back({a.write, a.widthBits, a.port, a.value});
  return accesses;
}

// The accesses the driver makes, built up in order.
struct Expected {
  std::vector<Access> accesses;

  void Out8(uint16_t port, uint8_t value) { accesses.push_back({true, 8, port, value}); }
  void Out16(uint16_t port, uint16_t value) { accesses.push_back({true, 16, port, value}); }
  void In8(uint16_t port) { accesses.push_back({false, 8, port, 0}); }
  // A register through register select and data high (8-bit) or data low (16-bit).
  void Reg8(uint16_t base, uint8_t reg, uint8_t value) {
    Out8(static_cast<uint16_t>(base + 0x103), reg);
    Out8(static_cast<uint16_t>(base + 0x105), value);
  }
  void Reg16(uint16_t base, uint8_t reg, uint16_t value) {
    Out8(static_cast<uint16_t>(base + 0x103), reg);
    Out16(static_cast<uint16_t>(base + 0x104), value);
  }
  void Delay(uint16_t base) {
    for (int i = 0; i < 7; ++i) In8(static_cast<uint16_t>(base + 0x100));
  }
  void LoadAddress(uint16_t base, uint32_t address) {
    Reg16(base, 0x43, static_cast<uint16_t>(address & 0xFFFF));
    Reg8(base, 0x44, static_cast<uint8_t>((address >> 16) & 0xFF));
  }
  void Poke(uint16_t base, uint32_t address, uint8_t value) {
    LoadAddress(base, address);
    Out8(static_cast<uint16_t>(base + 0x107), value);
  }
  void Peek(uint16_t base, uint32_t address) {
    LoadAddress(base, address);
    In8(static_cast<uint16_t>(base + 0x107));
  }
};

}  // namespace gustest
