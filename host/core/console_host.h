// The part that every way of running shares: the program's standard output
// goes to the process's own, unchanged into a file or a pipe, as UTF-8 text
// on a terminal (terminal_text.h); picture and sound are dropped; the run
// stops when the stop flag goes up (Ctrl+C). On its own it is the headless
// host: no window, no sound, no pacing.
#pragma once

#include <atomic>
#include <cstdio>

#include "host/core/terminal_text.h"
#include "platform/machine/host_sink.h"

namespace host {

class ConsoleHost final : public machine::HostSink {
 public:
  // stop may be raised from a signal handler; nullptr: never stop. The
  // bytes are shown as text when out is a terminal.
  explicit ConsoleHost(std::FILE* out, const std::atomic<bool>* stop = nullptr);
  // terminalText: show the bytes as UTF-8 text whatever out is.
  ConsoleHost(std::FILE* out, const std::atomic<bool>* stop, bool terminalText)
      : out_(out), stop_(stop), terminalText_(terminalText) {}
  // Writes what the text still holds back (a CR at the very end).
  ~ConsoleHost() override;
  ConsoleHost(const ConsoleHost&) = delete;
  ConsoleHost& operator=(const ConsoleHost&) = delete;

  void OnFrame(const machine::VgaFrame& frame) override;
  void OnAudio(const machine::AudioBlock& block) override;
  // Only the frames are counted.
  bool HearsAudio() const override { return false; }
  bool SeesPictures() const override { return false; }
  // Flushed at once, so that the credits are out even if the host dies later.
  bool OnStdout(const uint8_t* bytes, size_t count) override;
  // The process's own standard error.
  void OnStderr(const uint8_t* bytes, size_t count) override;
  bool StopRequested() override;

  uint64_t Frames() const { return frames_; }
  // The start of the last retrace: how far the run got on the virtual clock.
  machine::VirtualTime LastFrameTime() const { return lastFrameTime_; }
  uint64_t AudioFrames() const { return audioFrames_; }

 private:
  std::FILE* out_;
  const std::atomic<bool>* stop_;
  bool terminalText_;
  TerminalText text_;
  uint64_t frames_ = 0;
  machine::VirtualTime lastFrameTime_ = 0;
  uint64_t audioFrames_ = 0;
};

}  // namespace host
