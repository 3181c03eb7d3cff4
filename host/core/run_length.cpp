#include "host/core/run_length.h"

#include "host/core/runner.h"

namespace host {

namespace {

// Keeps nothing but the time of the last frame; standard output is dropped,
// and neither sound nor pictures are made for it.
class LastFrameTime final : public machine::HostSink {
 public:
  explicit LastFrameTime(const std::atomic<bool>* stop) : stop_(stop) {}
  void OnFrame(const machine::VgaFrame& frame) override { time = frame.time; }
  bool HearsAudio() const override { return false; }
  bool SeesPictures() const override { return false; }
  bool StopRequested() override { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }
  machine::VirtualTime time = 0;

 private:
  const std::atomic<bool>* stop_;
};

}  // namespace

machine::VirtualTime RunLength(const machine::MachineConfig& config, machine::VirtualTime lingerNs,
                               const std::vector<uint8_t>* song, machine::VirtualTime limitNs,
                               const std::atomic<bool>* stop) {
  LastFrameTime sink(stop);
  RunPresentationWithin(config, sink, lingerNs, song, limitNs);
  return sink.time;
}

}  // namespace host
