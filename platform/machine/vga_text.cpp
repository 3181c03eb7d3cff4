/*
 * Turns a page of character and attribute bytes into DAC indices, one per dot. DrawTextCells does
 * the work, and DrawTextPicture is the same call without a cell filter. Nothing is kept between
 * calls: registers, font and frame number come in as arguments, and the frame number alone sets
 * both blink phases.
 */
#include "platform/machine/vga_text.h"

#include "platform/machine/timing.h"

namespace machine {

// Colour select is 0 and mode control bit 7 is clear, so DacIndex returns these palette values
// unchanged.
VgaAttributeController VgaAttributeController::Mode03() {
  return VgaAttributeController{
      {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F},
      kLineGraphicsEnable | kBlinkEnable,
      0x00};
}

/*
 * From palette register to DAC index:
 *   bits 0..3  palette register bits 0..3
 *   bits 4..5  palette register bits 4..5, or colour select bits 0..1 when
 *              mode control bit 7 is set
 *   bits 6..7  colour select bits 2..3
 */
uint8_t VgaAttributeController::DacIndex(uint8_t colour) const {
  const uint8_t value = palette[colour & 0x0F];
  const uint8_t bits54 = (modeControl & kPaletteBits54Select) != 0
                             ? static_cast<uint8_t>((colourSelect & 0x03) << 4)
                             : static_cast<uint8_t>(value & 0x30);
  // With palette value 14h, mode control bit 7 set and colour select 05h, this gives 04h | 10h |
  // 40h = 54h.
  return static_cast<uint8_t>((value & 0x0F) | bits54 | ((colourSelect & 0x0C) << 4));
}

VgaTextCursor VgaTextCursor::Mode03() { return VgaTextCursor{0x0D, 0x0E, 0}; }

void DrawTextPicture(const uint8_t* cells, const uint8_t* font,
                     const VgaAttributeController& attributes, const VgaTextCursor& cursor,
                     uint64_t frame, uint8_t* pixels) {
  DrawTextCells(cells, font, attributes, cursor, frame, pixels, nullptr);
}

void DrawTextCells(const uint8_t* cells, const uint8_t* font,
                   const VgaAttributeController& attributes, const VgaTextCursor& cursor,
                   uint64_t frame, uint8_t* pixels, const bool* onlyCells) {
  const bool blinkEnabled = (attributes.modeControl & VgaAttributeController::kBlinkEnable) != 0;
  const bool lineGraphics = (attributes.modeControl & VgaAttributeController::kLineGraphicsEnable) != 0;
  const bool blinkedOff = frame % kVgaCharacterBlinkFrames >= kVgaCharacterBlinkFrames / 2;
  const bool cursorShown = (cursor.cursorStart & VgaTextCursor::kCursorDisable) == 0 &&
                           frame % kVgaCursorBlinkFrames < kVgaCursorBlinkFrames / 2;
  // A start line greater than the end line draws no cursor, and lines above 15 are never reached.
  const int cursorFirst = cursor.cursorStart & VgaTextCursor::kLineMask;
  const int cursorLast = cursor.cursorEnd & VgaTextCursor::kLineMask;

  std::array<uint8_t, 16> dac{};
  for (uint8_t colour = 0; colour < 16; ++colour) dac[colour] = attributes.DacIndex(colour);

  for (int cell = 0; cell < kTextColumns * kTextRows; ++cell) {
    // Skipped cells keep their old dots, so pixels must already hold an earlier picture when a
    // filter is given.
    if (onlyCells != nullptr && !onlyCells[cell]) continue;
    const uint8_t code = cells[2 * cell];
    const uint8_t attribute = cells[2 * cell + 1];
    // Attribute 9Fh has background 1 with blinking enabled, and background 9 without it.
    const uint8_t background = dac[blinkEnabled ? (attribute >> 4) & 0x07 : attribute >> 4];
    const uint8_t foreground = dac[attribute & 0x0F];
    // A blinking character's glyph goes, its cursor stays.
    const uint8_t ink =
        blinkEnabled && (attribute & 0x80) != 0 && blinkedOff ? background : foreground;
    const bool ninthRepeats = lineGraphics && code >= 0xC0 && code <= 0xDF;
    const bool cursorHere = cursorShown && cell == cursor.location;

    // Cell 81 is row 1, column 1, so it starts at dot 1 * 16 * 720 + 1 * 9 = 11529.
    uint8_t* out = pixels + (cell / kTextColumns) * kTextCellHeight * kTextPictureWidth +
                   (cell % kTextColumns) * kTextCellWidth;
    for (int line = 0; line < kTextCellHeight; ++line, out += kTextPictureWidth) {
      // The cursor covers all nine dots in foreground, not ink, which keeps it visible over a
      // blinked-off character.
      if (cursorHere && line >= cursorFirst && line <= cursorLast) {
        for (int dot = 0; dot < kTextCellWidth; ++dot) out[dot] = foreground;
        continue;
      }
      const uint8_t bits = font[code * kTextCellHeight + line];
      for (int dot = 0; dot < 8; ++dot) out[dot] = (bits & (0x80 >> dot)) != 0 ? ink : background;
      out[8] = ninthRepeats && (bits & 0x01) != 0 ? ink : background;
    }
  }
}

}  // namespace machine
