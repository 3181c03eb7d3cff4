#include "host/core/clip_sink.h"

#include <algorithm>

#include "platform/machine/vga_timing.h"

namespace host {

machine::VirtualTime ClipLastFrameTime(SeekPoint point, machine::VirtualTime lengthNs,
                                       machine::VirtualTime runLastFrame) {
  machine::VirtualTime last = runLastFrame;
  if (lengthNs != kWholeRun && lengthNs <= kWholeRun - point.time) {
    const uint64_t frame = std::max(point.frame, SeekPointAt(point.time + lengthNs - 1).frame);
    last = std::min(last, machine::VgaTiming::RetraceStartNs(frame));
  }
  return last > point.time ? last - point.time : 0;
}

ClipSink::ClipSink(machine::HostSink& next, SeekPoint point, machine::VirtualTime lengthNs)
    : next_(next),
      point_(point),
      endNs_(lengthNs == kWholeRun || lengthNs > kWholeRun - point.time ? kWholeRun : point.time + lengthNs) {}

void ClipSink::OnFrame(const machine::VgaFrame& frame) {
  if (ended_) return;
  if (frame.time >= endNs_ && framePassed_) {
    ended_ = true;
    return;
  }
  framePassed_ = true;
  machine::VgaFrame moved = frame;
  moved.number -= point_.frame;
  moved.time -= point_.time;
  next_.OnFrame(moved);
}

void ClipSink::OnAudio(const machine::AudioBlock& block) {
  if (block.frames == 0 || block.rateHz == 0) return;
  // The machine hands the sound over before the frame of each retrace, so
  // every block that comes once the clip has ended lies at or after its end.
  if (ended_) return;
  if (!soundOriginSet_) {
    soundOriginSet_ = true;
    soundFirstFrame_ = block.firstFrame;
    // The first sample due at or after the point's retrace is less than a
    // sample late: the clip's sound starts with it at 0 all the same. Sound
    // that starts later keeps its place after the first frame.
    const bool atThePoint = block.firstFrameTime >= point_.time &&
                            block.firstFrameTime - point_.time < machine::kNanosecondsPerSecond / block.rateHz;
    soundOriginNs_ = atThePoint ? block.firstFrameTime : point_.time;
  }
  if (block.firstFrameTime < soundOriginNs_) return;
  machine::AudioBlock moved = block;
  moved.firstFrame -= soundFirstFrame_;
  moved.firstFrameTime -= soundOriginNs_;
  next_.OnAudio(moved);
}

bool ClipSink::OnStdout(const uint8_t* bytes, size_t count) { return ended_ || next_.OnStdout(bytes, count); }

void ClipSink::OnStderr(const uint8_t* bytes, size_t count) {
  if (!ended_) next_.OnStderr(bytes, count);
}

void ClipSink::OnPortAccess(const machine::PortAccess& access) {
  if (!ended_) next_.OnPortAccess(access);
}

}  // namespace host
