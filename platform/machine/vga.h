// The VGA card as the machine sees it: the DAC, the CRT timing and the
// display memory, with the BIOS's two modes (13h and 03h). A PortDevice with
// its base at 0x3C0; the machine maps 0x3C6..0x3C9 (the DAC) and 0x3DA
// (input status register 1). In mode 13h a frame is the 320 x 200 pixels;
// in mode 03h the 720 x 400 text picture (vga_text.h), at the same retrace.
//
// Not emulated: the ports of the attribute controller, sequencer, graphics
// controller and CRTC (not mapped, they read 0xFF; the registers that the
// text picture needs are set by the BIOS directly), other modes, monochrome
// addressing (0x3B4/0x3BA).
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine/host_sink.h"
#include "platform/machine/port_device.h"
#include "platform/machine/vga_dac.h"
#include "platform/machine/vga_memory.h"
#include "platform/machine/vga_text.h"
#include "platform/machine/vga_timing.h"

namespace machine {

enum class VgaMode : uint8_t { kText80x25 = 0x03, kGraphics320x200 = 0x13 };

class Vga final : public PortDevice {
 public:
  static constexpr uint16_t kDacOffset = 0x06;          // 0x3C6..0x3C9
  static constexpr uint16_t kInputStatusOffset = 0x1A;  // 0x3DA

  Vga() { Reset(); }
  void Reset();  // text mode 03h, as DOS starts

  uint8_t ReadByte(uint16_t offset, VirtualTime now) override;
  void WriteByte(uint16_t offset, uint8_t value, VirtualTime now) override;
  uint8_t PeekByte(uint16_t offset, VirtualTime now) const;
  VirtualTime ReadConstantUntilNs(uint16_t offset, VirtualTime now, uint8_t mask) override;

  // What INT 10h AH=00h does for the two modes: the mode, the default
  // palette, the mode's attribute controller and cursor registers and,
  // unless keepMemory, the cleared display memory.
  void SetMode(VgaMode mode, bool keepMemory = false);
  VgaMode Mode() const { return mode_; }

  // The frame displayed at the retrace of frame number at time.
  // seen false: the frame without its pixels, for a host that does not look.
  VgaFrame Frame(uint64_t number, VirtualTime time, bool seen = true);

  VgaDac& Dac() { return dac_; }
  const VgaDac& Dac() const { return dac_; }
  VgaTiming& Timing() { return timing_; }
  VgaMemory& Memory() { return memory_; }
  const VgaMemory& Memory() const { return memory_; }
  VgaAttributeController& Attributes() { return attributes_; }
  VgaTextCursor& Cursor() { return cursor_; }
  const VgaTextCursor& Cursor() const { return cursor_; }

 private:
  VgaDac dac_;
  VgaTiming timing_;
  VgaMemory memory_;
  VgaAttributeController attributes_;
  VgaTextCursor cursor_;
  VgaMode mode_;  // the BIOS video mode in force
  std::array<uint8_t, kTextPictureWidth * kTextPictureHeight> textPicture_;  // the last text frame

  // Brings textPicture_ to frame: the picture is a function of the cells,
  // the registers and the blink phases, so only what changed since the
  // last one is drawn (a song render spends all its retraces on an
  // unchanging text screen, but for the blinking cursor).
  void DrawTextFrame(uint64_t frame);
  // What textPicture_ was drawn from.
  struct TextPictureInputs {
    bool drawn = false;
    std::array<uint8_t, kTextPageBytes> cells;
    VgaAttributeController attributes;
    VgaTextCursor cursor;
    uint64_t characterBlinkHalf;  // which half of the blink periods the frame falls in
    uint64_t cursorBlinkHalf;
  } textDrawnFrom_{};
};

}  // namespace machine
