// The VGA's display memory in the two views that the BIOS modes give it:
// mode 13h's 64000 bytes at segment A000h, one colour index per pixel,
// chained (pixel (x, y) at 320 y + x); and the text modes' 32 KB at B800h,
// a character byte and an attribute byte per cell.
//
// Emulated: the two views, kept apart. Not emulated: the four planes behind
// them (on the card the text bytes share planes 0 and 1 with the pixels, so
// a mode set that keeps memory would show the other mode's bytes), unchained
// modes, the font in plane 2 (the text picture reads the built-in font).
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine/guest_types.h"

namespace machine {

class VgaMemory {
 public:
  VgaMemory() { Reset(); }
  static constexpr uint32_t kTextBytes = 32 * 1024;  // B800:0000..B800:7FFF
  static constexpr uint8_t kBlankAttribute = 0x07;   // light grey on black

  void Reset() { Clear(); }
  // What a mode set leaves: pixels 0, text cells blank in attribute 07h.
  void Clear() {
    bytes_.fill(0);
    for (size_t i = 0; i < text_.size(); i += 2) {
      text_[i] = ' ';
      text_[i + 1] = kBlankAttribute;
    }
  }

  uint8_t* Data() { return bytes_.data(); }
  const uint8_t* Data() const { return bytes_.data(); }
  uint8_t* Text() { return text_.data(); }
  const uint8_t* Text() const { return text_.data(); }
  // True when [p, p + bytes) overlaps the memory.
  bool Overlaps(const void* p, uint32_t bytes) const {
    const auto first = reinterpret_cast<uintptr_t>(p);
    const auto begin = reinterpret_cast<uintptr_t>(bytes_.data());
    return bytes != 0 && first < begin + kScreenBytes && begin < first + bytes;
  }

 private:
  std::array<uint8_t, kScreenBytes> bytes_;  // A000:0000..A000:F9FF
  std::array<uint8_t, kTextBytes> text_;     // B800:0000..B800:7FFF
};

}  // namespace machine
