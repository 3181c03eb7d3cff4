#include "host/core/run_length.h"

#include "host/core/runner.h"

namespace host {

namespace {

// Keeps nothing but the time of the last frame; standard output is dropped,
// and neither sound nor pictures are made for it.
class LastFrameTime final : public machine::HostSink {
 public:
  void OnFrame(const machine::VgaFrame& frame) override { time = frame.time; }
  bool HearsAudio() const override { return false; }
  bool SeesPictures() const override { return false; }
  machine::VirtualTime time = 0;
};

}  // namespace

machine::VirtualTime RunLength(const machine::MachineConfig& config, machine::VirtualTime lingerNs,
                               const std::vector<uint8_t>* song) {
  LastFrameTime sink;
  RunPresentation(config, sink, lingerNs, song);
  return sink.time;
}

}  // namespace host
