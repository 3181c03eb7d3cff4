/*
 * Routes port accesses to the DAC and the CRT timing, applies the two video modes and hands the
 * host a picture for each frame. Graphics frames point straight into the display memory, while
 * text frames are first drawn into a picture kept between calls. That picture is redrawn only
 * where its recorded inputs differ from the present ones, so the record and the picture must
 * change together.
 */
#include "platform/machine/vga.h"

#include <cstring>

#include "platform/machine/vga_font.h"

namespace machine {

// Frame reports the text picture with the kTextFrame sizes, but its buffer has the kTextPicture
// ones; a mismatch would skew rows or overrun it.
static_assert(kTextPictureWidth == kTextFrameWidth && kTextPictureHeight == kTextFrameHeight);

namespace {

bool IsDacOffset(uint16_t offset) {
  return offset >= Vga::kDacOffset && offset < Vga::kDacOffset + 4;
}
}  // namespace

void Vga::Reset() {
  dac_.Reset();
  timing_.Reset();
  memory_.Reset();
  attributes_ = VgaAttributeController::Mode03();
  cursor_ = VgaTextCursor::Mode03();
  mode_ = VgaMode::kText80x25;
}

uint8_t Vga::PeekByte(uint16_t offset, VirtualTime now) const {
  if (IsDacOffset(offset)) return dac_.PeekByte(static_cast<uint16_t>(offset - kDacOffset));
  if (offset == kInputStatusOffset) return VgaTiming::InputStatus(now);
  return 0xFF;
}

uint8_t Vga::ReadByte(uint16_t offset, VirtualTime now) {
  if (offset == kInputStatusOffset) return timing_.PolledInputStatus(now);
  if (IsDacOffset(offset)) return dac_.ReadByte(static_cast<uint16_t>(offset - kDacOffset));
  return 0xFF;
}

// The input status is a function of time alone; a DAC read moves the index.
VirtualTime Vga::ReadConstantUntilNs(uint16_t offset, VirtualTime now, uint8_t mask) {
  if (offset != kInputStatusOffset) return now;
  // Display disabled is tested first because its span ends at the earliest change of either bit,
  // so a mask of 0x09 is covered too. A mask of 0x08 alone gets the longer wait to the next edge
  // of a retrace.
  if ((mask & VgaTiming::kDisplayDisabled) != 0) return timing_.InputStatusConstantUntilNs(now);
  if ((mask & VgaTiming::kVerticalRetrace) != 0) return VgaTiming::RetraceBitConstantUntilNs(now);
  return kNeverNs;  // the other bits read 0 for ever
}

void Vga::WriteByte(uint16_t offset, uint8_t value, VirtualTime /*now*/) {
  if (IsDacOffset(offset)) dac_.WriteByte(static_cast<uint16_t>(offset - kDacOffset), value);
  // Input status register 1 is read-only; a write there reaches the feature
  // control register, which is not emulated.
}

void Vga::SetMode(VgaMode mode, bool keepMemory) {
  mode_ = mode;
  if (mode == VgaMode::kGraphics320x200) {
    dac_.LoadGraphicsPalette();
  } else {
    dac_.LoadTextPalette();
    attributes_ = VgaAttributeController::Mode03();
    cursor_ = VgaTextCursor::Mode03();
  }
  if (!keepMemory) memory_.Clear();
}

void Vga::DrawTextFrame(uint64_t frame) {
  TextPictureInputs& last = textDrawnFrom_;
  // Gives 0 in the first half of the period and 1 in the second, evaluated left to right: with a
  // period of 32, frame 50 gives 18 * 2 / 32 = 1.
  const uint64_t characterHalf = frame % kVgaCharacterBlinkFrames * 2 / kVgaCharacterBlinkFrames;
  const uint64_t cursorHalf = frame % kVgaCursorBlinkFrames * 2 / kVgaCursorBlinkFrames;
  const uint8_t* cells = memory_.Text();
  const bool sameRegisters = last.drawn && last.attributes.palette == attributes_.palette &&
                             last.attributes.modeControl == attributes_.modeControl &&
                             last.attributes.colourSelect == attributes_.colourSelect &&
                             last.cursor.cursorStart == cursor_.cursorStart &&
                             last.cursor.cursorEnd == cursor_.cursorEnd && last.cursor.location == cursor_.location;
  // With blinking disabled, attribute bit 7 is part of the background colour, so the phase cannot
  // alter a character.
  const bool blinkTurned = last.characterBlinkHalf != characterHalf &&
                           (attributes_.modeControl & VgaAttributeController::kBlinkEnable) != 0;
  const bool cursorTurned = last.cursorBlinkHalf != cursorHalf;
  const bool sameCells = last.drawn && std::memcmp(last.cells.data(), cells, kTextPageBytes) == 0;
  if (!sameRegisters) {
    DrawTextPicture(cells, vgaFont8x16, attributes_, cursor_, frame, textPicture_.data());
  } else if (sameCells && !blinkTurned) {
    // The location is 16 bits wide and may lie beyond the 2000 cells, where it would index past
    // the end of redraw.
    if (cursorTurned && cursor_.location < kTextColumns * kTextRows) {
      std::array<bool, kTextColumns * kTextRows> redraw{};
      redraw[cursor_.location] = true;
      DrawTextCells(cells, vgaFont8x16, attributes_, cursor_, frame, textPicture_.data(), redraw.data());
    }
  } else {
    // Only the cells whose bytes changed, the blinking ones when the blink
    // turned, and the cursor's when it turned.
    std::array<bool, kTextColumns * kTextRows> redraw{};
    bool any = false;
    for (int cell = 0; cell < kTextColumns * kTextRows; ++cell) {
      const bool changed = cells[2 * cell] != last.cells[2 * cell] || cells[2 * cell + 1] != last.cells[2 * cell + 1];
      // Testing the new attribute is enough, since a cell that gained or lost its blink bit
      // already counts as changed.
      redraw[cell] = changed || (blinkTurned && (cells[2 * cell + 1] & 0x80) != 0) ||
                     (cursorTurned && cell == cursor_.location);
      any = any || redraw[cell];
    }
    if (any) DrawTextCells(cells, vgaFont8x16, attributes_, cursor_, frame, textPicture_.data(), redraw.data());
  }
  last.drawn = true;
  // Copied only now, because the comparisons above need the old cells.
  if (!sameCells) std::memcpy(last.cells.data(), cells, kTextPageBytes);
  last.attributes = attributes_;
  last.cursor = cursor_;
  last.characterBlinkHalf = characterHalf;
  last.cursorBlinkHalf = cursorHalf;
}

VgaFrame Vga::Frame(uint64_t number, VirtualTime time, bool seen) {
  // Skipping the drawing loses nothing: the next seen text frame is compared with the last one
  // drawn, however many went by unseen.
  if (!seen) {
    return mode_ == VgaMode::kGraphics320x200
               ? VgaFrame{number, time, true, kFrameWidth, kFrameHeight, nullptr, nullptr}
               : VgaFrame{number, time, false, kTextFrameWidth, kTextFrameHeight, nullptr, nullptr};
  }
  if (mode_ == VgaMode::kGraphics320x200) {
    return VgaFrame{number, time, true, kFrameWidth, kFrameHeight, memory_.Data(), dac_.DisplayedPalette()};
  }
  DrawTextFrame(number);
  return VgaFrame{number,           time, false, kTextFrameWidth, kTextFrameHeight, textPicture_.data(),
                  dac_.DisplayedPalette()};
}

}  // namespace machine
