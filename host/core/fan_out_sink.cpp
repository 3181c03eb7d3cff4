/*
 * Forwards each call to the sinks in list order and folds their answers into one. The two
 * questions about sound and pictures stop at the first yes, while the calls that have an effect
 * reach every sink, whatever the earlier ones answered.
 */
#include "host/core/fan_out_sink.h"

namespace host {

void FanOutSink::OnFrame(const machine::VgaFrame& frame) {
  for (machine::HostSink* sink : sinks_) sink->OnFrame(frame);
}

void FanOutSink::OnLinger() {
  for (machine::HostSink* sink : sinks_) sink->OnLinger();
}

void FanOutSink::OnAudio(const machine::AudioBlock& block) {
  for (machine::HostSink* sink : sinks_) sink->OnAudio(block);
}

bool FanOutSink::HearsAudio() const {
  for (const machine::HostSink* sink : sinks_) {
    if (sink->HearsAudio()) return true;
  }
  return false;
}

bool FanOutSink::SeesPictures() const {
  for (const machine::HostSink* sink : sinks_) {
    if (sink->SeesPictures()) return true;
  }
  return false;
}

bool FanOutSink::OnStdout(const uint8_t* bytes, size_t count) {
  bool written = true;
  // The call stands left of &&, so an earlier failure cannot short-circuit it away: when the first
  // sink fails, the second still gets the bytes, and the result stays false.
  for (machine::HostSink* sink : sinks_) written = sink->OnStdout(bytes, count) && written;
  return written;
}

void FanOutSink::OnStderr(const uint8_t* bytes, size_t count) {
  for (machine::HostSink* sink : sinks_) sink->OnStderr(bytes, count);
}

void FanOutSink::OnPortAccess(const machine::PortAccess& access) {
  for (machine::HostSink* sink : sinks_) sink->OnPortAccess(access);
}

bool FanOutSink::StopRequested() {
  bool stop = false;
  for (machine::HostSink* sink : sinks_) stop = sink->StopRequested() || stop;
  return stop;
}

uint32_t FanOutSink::TakeKeyPresses() {
  uint32_t presses = 0;
  for (machine::HostSink* sink : sinks_) presses += sink->TakeKeyPresses();
  return presses;
}

}  // namespace host
