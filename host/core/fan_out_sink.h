// Hands what the machine puts out to several hosts at once (a window and a
// recorder, the console and a progress meter), in the order given.
#pragma once

#include <initializer_list>
#include <vector>

#include "platform/machine/host_sink.h"

namespace host {

class FanOutSink final : public machine::HostSink {
 public:
  FanOutSink(std::initializer_list<machine::HostSink*> sinks) : sinks_(sinks) {}
  void Add(machine::HostSink& sink) { sinks_.push_back(&sink); }

  void OnFrame(const machine::VgaFrame& frame) override;
  void OnAudio(const machine::AudioBlock& block) override;
  // Any one that hears makes the samples; each hears them as it says.
  bool HearsAudio() const override;
  // Any one that sees gets the pictures; the others get them too.
  bool SeesPictures() const override;
  // Every sink gets the bytes; the write failed if any of them failed.
  bool OnStdout(const uint8_t* bytes, size_t count) override;
  void OnStderr(const uint8_t* bytes, size_t count) override;
  void OnPortAccess(const machine::PortAccess& access) override;
  // Every sink is asked, so that each sees the poll; any one stops the run.
  bool StopRequested() override;
  // The key presses of every sink together.
  uint32_t TakeKeyPresses() override;
  void OnLinger() override;

 private:
  std::vector<machine::HostSink*> sinks_;
};

}  // namespace host
