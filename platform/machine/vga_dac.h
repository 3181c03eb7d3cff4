// The VGA's colour look-up table: the Inmos G171 / IBM "RAMDAC" behind ports
// 0x3C6..0x3C9, 256 entries of red, green and blue, 6 bits each.
//
// Emulated: the PEL mask (0x3C6), the read index (0x3C7, write) and DAC state
// (0x3C7, read), the write index (0x3C8), the data register (0x3C9) with its
// three accesses per entry and the auto-increment of the index after each
// entry, for reads and writes; the default palettes that the BIOS loads at a
// mode set. Data written is masked to 6 bits. Not emulated: the 8-bit DAC
// mode, and the shared address register of the real part (here a write and
// a read sequence keep their own index and component counter; a write of an
// index restarts the sequence of its own kind only).
//
// Facts from the IBM VGA technical reference ("Video DAC", "DAC state
// register") and the IBM BIOS interface technical reference (INT 10h AH=00h
// default colour registers).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/machine/timing.h"

namespace machine {

// A DAC component (6 bits) as the 8 bits of a host's picture: the top bits
// repeat in the low ones, so that 63 becomes 255 and the steps stay even.
constexpr uint8_t WidenDacComponent(uint8_t sixBit) {
  const auto c = static_cast<uint8_t>(sixBit & 0x3F);
  return static_cast<uint8_t>((c << 2) | (c >> 4));
}

class VgaDac {
 public:
  static constexpr uint16_t kPelMaskOffset = 0;    // 0x3C6
  static constexpr uint16_t kReadIndexOffset = 1;  // 0x3C7: read index (write), DAC state (read)
  static constexpr uint16_t kWriteIndexOffset = 2; // 0x3C8
  static constexpr uint16_t kDataOffset = 3;       // 0x3C9
  static constexpr size_t kPaletteBytes = 256 * 3;

  VgaDac() { Reset(); }
  void Reset();  // the text mode's colours, indices 0, PEL mask 0xFF

  uint8_t ReadByte(uint16_t offset);
  void WriteByte(uint16_t offset, uint8_t value);
  uint8_t PeekByte(uint16_t offset) const;

  // What the BIOS loads at a mode set; the index state restarts as well.
  void LoadGraphicsPalette();  // mode 13h: the 256-colour default
  void LoadTextPalette();      // mode 03h: the EGA's 64 colours, the rest black

  // The colours as displayed: red, green, blue of entry i at 3i..3i+2, with
  // the PEL mask applied to the index.
  const uint8_t* DisplayedPalette();
  // The table itself.
  const std::array<uint8_t, kPaletteBytes>& Entries() const { return entries_; }
  uint8_t ReadIndex() const { return readIndex_; }
  uint8_t WriteIndex() const { return writeIndex_; }
  uint8_t PelMask() const { return pelMask_; }

 private:
  void RestartSequences();

  std::array<uint8_t, kPaletteBytes> entries_;    // colour table, 6-bit components
  std::array<uint8_t, kPaletteBytes> displayed_;  // entries_ seen through the PEL mask
  uint8_t pelMask_;          // PEL mask register
  uint8_t readIndex_;        // read address: the entry the next data reads come from
  uint8_t readComponent_;    // 0 red, 1 green, 2 blue
  uint8_t writeIndex_;       // write address
  uint8_t writeComponent_;   // components of the entry written so far
  uint8_t writeLatch_[3];    // components held until the entry is complete
  bool lastIndexWasRead_;    // DAC state: the last index written was the read index
};

}  // namespace machine
