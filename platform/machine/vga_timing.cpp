#include "platform/machine/vga_timing.h"

#include "platform/machine/virtual_clock.h"

namespace machine {

void VgaTiming::Reset() {
  nextFrame_ = 0;
  nextRetraceNs_ = RetraceStartNs(0);
  spanStartNs_ = 0;
  spanEndNs_ = 0;
  spanStatus_ = 0;
}

/*
 * Where input status 1 next changes, by the line and dot of a frame:
 *
 *   lines 0..398, dots 0..639     displayed        -> dot 640 of the line
 *   lines 0..398, dots 640..799   blanked          -> dot 0 of the next line
 *   line 399, dots 0..639         displayed        -> dot 640 of the line
 *   line 399 dot 640 .. line 411  blanked          -> line 412 (retrace starts)
 *   lines 412..413                blanked, retrace -> line 414
 *   lines 414..448                blanked          -> line 0 of the next frame
 */
uint8_t VgaTiming::LoadSpan(VirtualTime now) {
  const uint64_t dot = TicksAt(now, kVgaDotClockHz);
  const uint64_t frameStart = dot - dot % kVgaDotsPerFrame;
  const uint64_t line = (dot - frameStart) / kVgaDotsPerLine;
  const uint64_t lineStart = frameStart + line * kVgaDotsPerLine;
  const bool blankedDots = dot - lineStart >= kDisplayedDotsPerLine;
  constexpr uint64_t kRetraceEndLine = kVgaRetraceStartLine + kVgaRetraceLines;
  uint64_t spanEnd;
  if (line < kDisplayedLines && !blankedDots) {
    spanEnd = lineStart + kDisplayedDotsPerLine;
  } else if (line + 1 < kDisplayedLines) {
    spanEnd = lineStart + kVgaDotsPerLine;
  } else if (line < kVgaRetraceStartLine) {
    spanEnd = frameStart + kVgaRetraceStartLine * kVgaDotsPerLine;
  } else if (line < kRetraceEndLine) {
    spanEnd = frameStart + kRetraceEndLine * kVgaDotsPerLine;
  } else {
    spanEnd = frameStart + kVgaDotsPerFrame;
  }
  spanStartNs_ = now;
  spanEndNs_ = TimeOfTick(spanEnd, kVgaDotClockHz);
  // What InputStatus(now) gives, from the line and dot already at hand.
  uint8_t status = 0;
  if (line >= kDisplayedLines || blankedDots) status |= kDisplayDisabled;
  if (line >= kVgaRetraceStartLine && line < kRetraceEndLine) status |= kVerticalRetrace;
  spanStatus_ = status;
  return spanStatus_;
}

uint8_t VgaTiming::InputStatus(VirtualTime now) {
  const uint64_t dot = TicksAt(now, kVgaDotClockHz) % kVgaDotsPerFrame;
  const uint64_t line = dot / kVgaDotsPerLine;
  const uint64_t column = dot % kVgaDotsPerLine;
  uint8_t status = 0;
  if (line >= kDisplayedLines || column >= kDisplayedDotsPerLine) status |= kDisplayDisabled;
  if (line >= kVgaRetraceStartLine && line < kVgaRetraceStartLine + kVgaRetraceLines) {
    status |= kVerticalRetrace;
  }
  return status;
}

VirtualTime VgaTiming::RetraceStartNs(uint64_t frame) {
  return TimeOfTick(frame * kVgaDotsPerFrame + kVgaRetraceStartLine * kVgaDotsPerLine,
                    kVgaDotClockHz);
}

VirtualTime VgaTiming::RetraceEndNs(uint64_t frame) {
  return TimeOfTick(
      frame * kVgaDotsPerFrame + (kVgaRetraceStartLine + kVgaRetraceLines) * kVgaDotsPerLine,
      kVgaDotClockHz);
}

uint64_t VgaTiming::TakeRetrace() {
  const uint64_t frame = nextFrame_++;
  nextRetraceNs_ = RetraceStartNs(nextFrame_);
  return frame;
}

}  // namespace machine
