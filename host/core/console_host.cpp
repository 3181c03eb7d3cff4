/*
 * Writes the program's output bytes to a C stream and counts the frames and audio it drops. A flag
 * fixed at construction chooses between raw bytes and conversion by text_, which can hold bytes
 * back from one call to the next; the destructor writes that remainder, so the stream must stay
 * open longer than the host.
 */
#include "host/core/console_host.h"

#include <unistd.h>

namespace host {

ConsoleHost::ConsoleHost(std::FILE* out, const std::atomic<bool>* stop)
    : ConsoleHost(out, stop, isatty(fileno(out)) != 0) {}

ConsoleHost::~ConsoleHost() {
  if (!terminalText_) return;
  const std::string rest = text_.Finish();
  if (!rest.empty()) {
    std::fwrite(rest.data(), 1, rest.size(), out_);
    std::fflush(out_);
  }
}

void ConsoleHost::OnFrame(const machine::VgaFrame& frame) {
  ++frames_;
  lastFrameTime_ = frame.time;
}

void ConsoleHost::OnAudio(const machine::AudioBlock& block) { audioFrames_ += block.frames; }

bool ConsoleHost::OnStdout(const uint8_t* bytes, size_t count) {
  if (count == 0) return true;
  if (terminalText_) {
    const std::string text = text_.Convert(bytes, count);
    const size_t written = std::fwrite(text.data(), 1, text.size(), out_);
    // Converted text may differ in length from the input, so success is measured against
    // text.size(), not count.
    return std::fflush(out_) == 0 && written == text.size();
  }
  const size_t written = std::fwrite(bytes, 1, count, out_);
  return std::fflush(out_) == 0 && written == count;
}

void ConsoleHost::OnStderr(const uint8_t* bytes, size_t count) {
  std::fwrite(bytes, 1, count, stderr);
  std::fflush(stderr);
}

bool ConsoleHost::StopRequested() { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }

}  // namespace host
