// The VGA's display memory as mode 13h shows it at segment A000h: 64000
// bytes, one colour index per pixel, chained (pixel (x, y) at 320 y + x).
//
// Emulated: the linear mode 13h view, which is all the system draws on.
// Not emulated: the four planes, unchained modes, the text mode's character
// and attribute memory at B800h (a text mode frame shows black).
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine/guest_types.h"

namespace machine {

class VgaMemory {
 public:
  VgaMemory() { Reset(); }
  void Reset() { Clear(); }  // power-on: all zero
  void Clear() { bytes_.fill(0); }

  uint8_t* Data() { return bytes_.data(); }
  const uint8_t* Data() const { return bytes_.data(); }
  // True when [p, p + bytes) overlaps the memory.
  bool Overlaps(const void* p, uint32_t bytes) const {
    const auto first = reinterpret_cast<uintptr_t>(p);
    const auto begin = reinterpret_cast<uintptr_t>(bytes_.data());
    return bytes != 0 && first < begin + kScreenBytes && begin < first + bytes;
  }

 private:
  std::array<uint8_t, kScreenBytes> bytes_;  // A000:0000..A000:F9FF
};

}  // namespace machine
