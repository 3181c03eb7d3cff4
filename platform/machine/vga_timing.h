// The VGA's CRT timing in mode 13h and the 400-line text mode: 25.175 MHz
// dot clock, 800 dots a line (640 displayed), 449 lines a frame (400
// displayed), the vertical retrace pulse on lines 412 and 413. Power-on is
// dot 0 of frame 0, the first displayed dot.
//
// Emulated: input status register 1 (0x3DA, colour addressing): bit 0
// (display disabled: horizontal or vertical blanking interval, taken as the
// non-displayed dots and lines) and bit 3 (vertical retrace); the schedule of
// retrace starts on the virtual clock. Not emulated: the attribute
// controller's flip-flop that a read of 0x3DA resets, light pen, the
// diagnostic bits 4 and 5 (read 0), reprogramming of the CRTC.
//
// Facts from the IBM VGA technical reference ("Input status register 1",
// "CRT controller" timing of mode 13h).
#pragma once

#include <cstdint>

#include "platform/machine/timing.h"

namespace machine {

class VgaTiming {
 public:
  static constexpr uint8_t kDisplayDisabled = 0x01;  // input status 1, bit 0
  static constexpr uint8_t kVerticalRetrace = 0x08;  // input status 1, bit 3
  static constexpr uint64_t kDisplayedDotsPerLine = 640;
  static constexpr uint64_t kDisplayedLines = 400;

  VgaTiming() { Reset(); }
  void Reset();

  // Input status register 1 at time now (no side effect here).
  static uint8_t InputStatus(VirtualTime now);
  // The same, remembered over the span of dots in which it does not change
  // (the displayed or the blanked part of a line, or the run of blanked
  // lines before, in and after the vertical retrace).
  uint8_t PolledInputStatus(VirtualTime now) {
    if (now >= spanStartNs_ && now < spanEndNs_) return spanStatus_;
    return LoadSpan(now);
  }
  // The end of that span: the first time after now at which the input
  // status differs from its value at now.
  VirtualTime InputStatusConstantUntilNs(VirtualTime now) {
    if (now < spanStartNs_ || now >= spanEndNs_) LoadSpan(now);
    return spanEndNs_;
  }
  static bool InRetrace(VirtualTime now) { return (InputStatus(now) & kVerticalRetrace) != 0; }
  // The first time after now at which bit 3 alone differs from its value at
  // now: the start or the end of a vertical retrace.
  static VirtualTime RetraceBitConstantUntilNs(VirtualTime now);

  // Start and end of the vertical retrace of frame n.
  static VirtualTime RetraceStartNs(uint64_t frame);
  static VirtualTime RetraceEndNs(uint64_t frame);

  // The retrace that the machine takes next, and its number since power-on.
  VirtualTime NextRetraceNs() const { return nextRetraceNs_; }
  uint64_t NextRetraceFrame() const { return nextFrame_; }
  // Takes the retrace at NextRetraceNs(); returns its frame number.
  uint64_t TakeRetrace();

 private:
  uint8_t LoadSpan(VirtualTime now);
  // Takes the span of constant status that holds now: the displayed or the
  // blanked dots (blankedDots) of a line of the frame from dot frameStart.
  void EnterSpan(VirtualTime now, uint64_t frameStart, uint64_t line, bool blankedDots);

  uint64_t nextFrame_;        // frame whose retrace comes next
  VirtualTime nextRetraceNs_; // start of that retrace
  VirtualTime spanStartNs_;   // the span of constant input status last read
  VirtualTime spanEndNs_;
  uint64_t spanEndDot_;       // its end as a dot since power-on,
  uint32_t spanEndLine_;      // and as the line of a frame (0 after the last)
  uint32_t spanEndColumn_;    // and the dot of that line (0 or 640)
  uint8_t spanStatus_;        // its input status
};

}  // namespace machine
