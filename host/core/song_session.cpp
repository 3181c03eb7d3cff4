#include "host/core/song_session.h"

#include <algorithm>

#include "demo/program_image.h"
#include "platform/machine/virtual_clock.h"

namespace host {

void RunSongSession(machine::Machine& pc, const ModPlaySettings& settings, ModPlayOutcome& outcome) {
  outcome = ModPlayOutcome{};
  outcome.cardBytes = pc.Config().gusMemoryBytes;
  const uint32_t heapBefore = pc.HeapBytesInUse();
  modPlaySettings = &settings;
  modPlayOutcome = &outcome;

  // The song player runs as the presentation's program image with another
  // entry: every module's data at its start values, as for the presentation.
  const machine::RunResult result = machine::RunProgram(pc, LoadProgramImage, ModPlayMain);
  if (result.stoppedByHost) {
    if (outcome.stop != StopReason::kOnePass && outcome.stop != StopReason::kHalted) {
      outcome.stop = StopReason::kHost;
      outcome.stopTime = pc.Now();
    }
  } else {
    // The program has unloaded the song and given back its frame buffers.
    outcome.heapBytesHeldAfterUnload = pc.HeapBytesInUse() - heapBefore;
    outcome.timerVectorRestored = pc.Vector(kTimerVector) == machine::Machine::BiosTimerHandler();
  }
  modPlaySettings = nullptr;
  modPlayOutcome = nullptr;
}

namespace {

// Sees and hears nothing; stops at a signal.
class Unheard final : public machine::HostSink {
 public:
  explicit Unheard(const std::atomic<bool>* stop) : stop_(stop) {}
  bool HearsAudio() const override { return false; }
  bool SeesPictures() const override { return false; }
  bool StopRequested() override { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }

 private:
  const std::atomic<bool>* stop_;
};

}  // namespace

ModPlayOutcome RunUnheard(machine::MachineConfig config, ModPlaySettings settings, const std::atomic<bool>* stop) {
  config.gusBasePorts.clear();
  settings.playUnplayable = true;
  Unheard nothing(stop);
  machine::Machine pc(config, nothing);
  ModPlayOutcome outcome;
  RunSongSession(pc, settings, outcome);
  return outcome;
}

SongSeek::SongSeek(machine::HostSink& live, const ModPlayOutcome& outcome, machine::VirtualTime fromNs)
    : outcome_(outcome), fromNs_(fromNs), aimed_(fromNs == 0), seek_(fromNs == 0 ? SeekSink(live, SeekPoint{}) : SeekSink(live)) {}

void SongSeek::OnFrame(const machine::VgaFrame& frame) {
  if (!aimed_ && outcome_.started) {
    seek_.Aim(SeekPointAt(outcome_.startTime + fromNs_));
    aimed_ = true;
  }
  seek_.OnFrame(frame);
}

namespace {

// The first frame of the block at or after time t, or block.frames.
uint32_t FirstFrameFrom(const machine::AudioBlock& block, machine::VirtualTime t) {
  if (t <= block.firstFrameTime) return 0;
  // floor(k x 10^9 / rate) >= t - firstFrameTime  <=>  k >= (t - firstFrameTime) x rate / 10^9
  const uint64_t k = machine::ScaleCeil(t - block.firstFrameTime, block.rateHz, machine::kNanosecondsPerSecond);
  return static_cast<uint32_t>(std::min<uint64_t>(k, block.frames));
}

}  // namespace

void SongAudioSink::OnAudio(const machine::AudioBlock& block) {
  if (!outcome_.started) return;
  const bool stopped = outcome_.stop != StopReason::kNotStarted;
  // Frame k is at firstFrameTime + k x 10^9 / rate (rounded down), so the
  // frames from startTime on and before stopTime are a range, found without
  // a division per frame.
  const uint32_t first = FirstFrameFrom(block, outcome_.startTime);
  const uint32_t end = stopped ? FirstFrameFrom(block, outcome_.stopTime) : block.frames;
  if (first >= end) return;
  machine::AudioBlock part = block;
  part.samples = block.samples + 2 * size_t{first};
  part.frames = end - first;
  part.firstFrame = block.firstFrame + first;
  part.firstFrameTime =
      block.firstFrameTime + uint64_t{first} * machine::kNanosecondsPerSecond / block.rateHz;
  // The song's sound starts its own time line: its first sample is at 0.
  if (!originSet_) {
    origin_ = part.firstFrameTime;
    originSet_ = true;
  }
  part.firstFrameTime -= origin_;
  next_.OnAudio(part);
}

}  // namespace host
