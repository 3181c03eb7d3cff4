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

uint8_t VgaTiming::LoadSpan(VirtualTime now) {
  const uint64_t dot = TicksAt(now, kVgaDotClockHz);
  const uint64_t lineStart = dot - dot % kVgaDotsPerLine;
  const bool blanked = dot - lineStart >= kDisplayedDotsPerLine;
  const uint64_t spanStart = blanked ? lineStart + kDisplayedDotsPerLine : lineStart;
  const uint64_t spanEnd = blanked ? lineStart + kVgaDotsPerLine : lineStart + kDisplayedDotsPerLine;
  spanStartNs_ = TimeOfTick(spanStart, kVgaDotClockHz);
  spanEndNs_ = TimeOfTick(spanEnd, kVgaDotClockHz);
  spanStatus_ = InputStatus(now);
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
