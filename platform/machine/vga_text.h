// The VGA's alphanumeric picture as mode 03h shows it: 80 x 25 character
// cells from the text memory at B800:0000 (a character byte, then its
// attribute byte), each cell 9 x 16 dots from the 8 x 16 font, 720 x 400
// DAC indices in all. The attribute controller turns a cell's 4-bit colours
// into DAC indices through its palette registers; the CRT controller puts the
// cursor on scan lines of one cell.
//
// Emulated: the attribute byte (bits 0..3 foreground, 4..6 background, 7
// blink or background intensity as the blink enable bit says), the 16
// palette registers and the colour select register on the way to the DAC,
// the line graphics enable bit (the 9th dot of 0xC0..0xDF repeats the 8th;
// otherwise it is background), blinking of characters and of the cursor at
// the rates in timing.h, the cursor start and end scan lines, its disable
// bit and its location. Not emulated: other character widths and heights,
// the start address and offset registers (the page starts at B800:0000 and
// a row is 80 cells), character map select (one font), underline location,
// horizontal panning, the overscan colour (the picture has no border).
//
// Facts from the IBM VGA technical reference ("Attribute controller
// registers": mode control, palette, colour select; "CRT controller
// registers": cursor start, cursor end, cursor location) and its table of
// the mode 03h register values.
#pragma once

#include <array>
#include <cstdint>

namespace machine {

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kTextCellWidth = 9;
inline constexpr int kTextCellHeight = 16;
inline constexpr int kTextPictureWidth = kTextColumns * kTextCellWidth;   // 720
inline constexpr int kTextPictureHeight = kTextRows * kTextCellHeight;    // 400
inline constexpr uint32_t kTextPageBytes = kTextColumns * kTextRows * 2;  // 4000

struct VgaAttributeController {
  static constexpr uint8_t kLineGraphicsEnable = 0x04;  // mode control (10h) bit 2
  static constexpr uint8_t kBlinkEnable = 0x08;         // mode control (10h) bit 3
  static constexpr uint8_t kPaletteBits54Select = 0x80; // mode control (10h) bit 7

  std::array<uint8_t, 16> palette;  // palette registers 00h..0Fh, 6 bits each
  uint8_t modeControl;              // attribute mode control register 10h
  uint8_t colourSelect;             // colour select register 14h

  // The values that the BIOS programs for mode 03h: colours 0..5 and 7 at
  // the EGA's DAC entries, brown (6) at 14h, the bright colours at 38h..3Fh.
  static VgaAttributeController Mode03();
  // The DAC index that colour (0..15) of an attribute reaches.
  uint8_t DacIndex(uint8_t colour) const;
};

struct VgaTextCursor {
  static constexpr uint8_t kCursorDisable = 0x20;  // cursor start (0Ah) bit 5
  static constexpr uint8_t kLineMask = 0x1F;

  uint8_t cursorStart;  // CRTC register 0Ah: first scan line, and the disable bit
  uint8_t cursorEnd;    // CRTC register 0Bh: last scan line
  uint16_t location;    // CRTC registers 0Eh/0Fh: the cell, counted from B800:0000

  // Mode 03h's underline: scan lines 13 and 14 of the 16, at the top left.
  static VgaTextCursor Mode03();
};

// Draws one frame of the text page into pixels (kTextPictureWidth x
// kTextPictureHeight DAC indices, row by row). cells is the page at
// B800:0000 (kTextPageBytes), font 16 bytes a glyph; frame is the number of
// the frame since power-on, which sets the phase of both blinks.
void DrawTextPicture(const uint8_t* cells, const uint8_t* font,
                     const VgaAttributeController& attributes, const VgaTextCursor& cursor,
                     uint64_t frame, uint8_t* pixels);
// The same for the cells whose flag in onlyCells (one per cell) is set;
// nullptr: every cell.
void DrawTextCells(const uint8_t* cells, const uint8_t* font,
                   const VgaAttributeController& attributes, const VgaTextCursor& cursor,
                   uint64_t frame, uint8_t* pixels, const bool* onlyCells);

}  // namespace machine
