#include "host/core/run_length.h"

#include "host/core/runner.h"

namespace host {

namespace {

// Keeps nothing but the time of the last frame; standard output is dropped.
class LastFrameTime final : public machine::HostSink {
 public:
  void OnFrame(const machine::VgaFrame& frame) override { time = frame.time; }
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
