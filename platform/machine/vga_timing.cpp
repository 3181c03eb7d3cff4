#include "platform/machine/vga_timing.h"

#include "platform/machine/virtual_clock.h"

namespace machine {

void VgaTiming::Reset() {
  nextFrame_ = 0;
  nextRetraceNs_ = RetraceStartNs(0);
  spanStartNs_ = 0;
  spanEndNs_ = 0;
  spanEndDot_ = 0;
  spanEndLine_ = 0;
  spanEndColumn_ = 0;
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
  // A poll that follows the beam asks for the span after the last one: it
  // begins where that one ended, found without placing now in the frame.
  if (now >= spanEndNs_ && spanEndNs_ != 0) {
    const uint64_t lineStart = spanEndDot_ - spanEndColumn_;
    EnterSpan(now, lineStart - spanEndLine_ * kVgaDotsPerLine, spanEndLine_, spanEndColumn_ != 0);
    if (now < spanEndNs_) return spanStatus_;
  }
  const uint64_t dot = TicksAt(now, kVgaDotClockHz);
  const uint64_t frameStart = dot - dot % kVgaDotsPerFrame;
  const uint64_t line = (dot - frameStart) / kVgaDotsPerLine;
  EnterSpan(now, frameStart, line, dot - frameStart - line * kVgaDotsPerLine >= kDisplayedDotsPerLine);
  return spanStatus_;
}

void VgaTiming::EnterSpan(VirtualTime now, uint64_t frameStart, uint64_t line, bool blankedDots) {
  constexpr uint64_t kRetraceEndLine = kVgaRetraceStartLine + kVgaRetraceLines;
  const uint64_t lineStart = frameStart + line * kVgaDotsPerLine;
  uint64_t spanEnd;
  uint32_t endLine;
  uint32_t endColumn = 0;
  if (line < kDisplayedLines && !blankedDots) {
    spanEnd = lineStart + kDisplayedDotsPerLine;
    endLine = static_cast<uint32_t>(line);
    endColumn = kDisplayedDotsPerLine;
  } else if (line + 1 < kDisplayedLines) {
    spanEnd = lineStart + kVgaDotsPerLine;
    endLine = static_cast<uint32_t>(line + 1);
  } else if (line < kVgaRetraceStartLine) {
    spanEnd = frameStart + kVgaRetraceStartLine * kVgaDotsPerLine;
    endLine = kVgaRetraceStartLine;
  } else if (line < kRetraceEndLine) {
    spanEnd = frameStart + kRetraceEndLine * kVgaDotsPerLine;
    endLine = kRetraceEndLine;
  } else {
    spanEnd = frameStart + kVgaDotsPerFrame;
    endLine = 0;
  }
  spanStartNs_ = now;
  spanEndNs_ = TimeOfTick(spanEnd, kVgaDotClockHz);
  spanEndDot_ = spanEnd;
  spanEndLine_ = endLine;
  spanEndColumn_ = endColumn;
  // What InputStatus(now) gives, from the line and dot already at hand.
  uint8_t status = 0;
  if (line >= kDisplayedLines || blankedDots) status |= kDisplayDisabled;
  if (line >= kVgaRetraceStartLine && line < kRetraceEndLine) status |= kVerticalRetrace;
  spanStatus_ = status;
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

VirtualTime VgaTiming::RetraceBitConstantUntilNs(VirtualTime now) {
  const uint64_t frame = TicksAt(now, kVgaDotClockHz) / kVgaDotsPerFrame;
  if (now < RetraceStartNs(frame)) return RetraceStartNs(frame);
  if (now < RetraceEndNs(frame)) return RetraceEndNs(frame);
  return RetraceStartNs(frame + 1);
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
