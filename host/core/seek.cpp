#include "host/core/seek.h"

#include <algorithm>

#include "host/core/runner.h"
#include "platform/machine/vga_timing.h"
#include "platform/machine/virtual_clock.h"

namespace host {

namespace {
// The dot of a frame at which its retrace starts.
constexpr uint64_t kRetraceDot = machine::kVgaRetraceStartLine * machine::kVgaDotsPerLine;
}  // namespace

SeekPoint SeekPointOfFrame(uint64_t frame) {
  if (frame == 0) return {};
  return {frame, machine::VgaTiming::RetraceStartNs(frame)};
}

SeekPoint SeekPointAt(machine::VirtualTime target) {
  // Retrace n starts at dot n x 359200 + 329600, and a dot has come at
  // target exactly when its count is at most the dots passed by then.
  const uint64_t dots = machine::TicksAt(target, machine::kVgaDotClockHz);
  if (dots < kRetraceDot) return {};
  return SeekPointOfFrame((dots - kRetraceDot) / machine::kVgaDotsPerFrame);
}

SeekSink::SeekSink(machine::HostSink& live, SeekPoint point)
    : live_(live),
      frame_(point.frame),
      state_(point.frame == 0 ? State::kLive : point.frame == 1 ? State::kNear : State::kUnseen) {}

SeekSink::SeekSink(machine::HostSink& live) : live_(live), frame_(UINT64_MAX), state_(State::kUnseen) {}

void SeekSink::Aim(SeekPoint point) {
  if (state_ != State::kUnseen) return;
  // The machine was told after the last frame that nobody sees: the point
  // comes one retrace later at the earliest.
  frame_ = std::max(point.frame, framesSeen_ + 1);
  if (frame_ == framesSeen_ + 1) state_ = State::kNear;
}

void SeekSink::OnFrame(const machine::VgaFrame& frame) {
  framesSeen_ = frame.number + 1;
  if (state_ == State::kNear && frame.number >= frame_) state_ = State::kLive;
  if (state_ == State::kLive) {
    live_.OnFrame(frame);
    return;
  }
  if (frame.number + 1 == frame_) state_ = State::kNear;
}

void SeekSink::OnAudio(const machine::AudioBlock& block) {
  if (Live()) live_.OnAudio(block);
}

bool SeekSink::OnStdout(const uint8_t* bytes, size_t count) { return !Live() || live_.OnStdout(bytes, count); }

void SeekSink::OnStderr(const uint8_t* bytes, size_t count) {
  if (Live()) live_.OnStderr(bytes, count);
}

void SeekSink::OnPortAccess(const machine::PortAccess& access) {
  if (Live()) live_.OnPortAccess(access);
}

LimitedRun RunPresentationFrom(const machine::MachineConfig& config, machine::HostSink& live,
                               machine::VirtualTime target, machine::VirtualTime lingerNs,
                               const std::vector<uint8_t>* song, machine::VirtualTime limitNs) {
  SeekSink seek(live, SeekPointAt(target));
  return RunPresentationWithin(config, seek, lingerNs, song, limitNs);
}

}  // namespace host
