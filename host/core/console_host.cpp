#include "host/core/console_host.h"

namespace host {

void ConsoleHost::OnFrame(const machine::VgaFrame& frame) {
  ++frames_;
  lastFrameTime_ = frame.time;
}

void ConsoleHost::OnAudio(const machine::AudioBlock& block) { audioFrames_ += block.frames; }

bool ConsoleHost::OnStdout(const uint8_t* bytes, size_t count) {
  if (count == 0) return true;
  const size_t written = std::fwrite(bytes, 1, count, out_);
  return std::fflush(out_) == 0 && written == count;
}

void ConsoleHost::OnStderr(const uint8_t* bytes, size_t count) {
  std::fwrite(bytes, 1, count, stderr);
  std::fflush(stderr);
}

bool ConsoleHost::StopRequested() { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }

}  // namespace host
