#include "host/core/runner.h"

#include "demo/demo_sequence.h"
#include "demo/program_image.h"

namespace host {

namespace {
// What the DOS user typed at the prompt to start the presentation.
constexpr char kCommand[] = "SAMMALKUU";

// The song replaced for one run only: the next run carries the built-in
// song again unless it asks otherwise.
class ReplacedSong {
 public:
  explicit ReplacedSong(const std::vector<uint8_t>* song) {
    // An empty song is a song (of no bytes), not the built-in one, which a
    // null pointer asks for: an empty vector may have none.
    static constexpr uint8_t kNoBytes = 0;
    if (song != nullptr) {
      ReplaceProgramSong(song->empty() ? &kNoBytes : song->data(), static_cast<uint16_t>(song->size()));
    }
  }
  ~ReplacedSong() { ReplaceProgramSong(nullptr, 0); }
  ReplacedSong(const ReplacedSong&) = delete;
  ReplacedSong& operator=(const ReplacedSong&) = delete;
};

// A host in front of another that asks to stop at the first retrace at or
// past the limit, while the program runs; everything else passes through.
class TimeLimit final : public machine::HostSink {
 public:
  TimeLimit(machine::HostSink& next, machine::VirtualTime limitNs) : next_(next), limitNs_(limitNs) {}
  void OnFrame(const machine::VgaFrame& frame) override {
    next_.OnFrame(frame);
    if (limitNs_ != 0 && !programEnded_ && frame.time >= limitNs_) reached_ = true;
  }
  void OnAudio(const machine::AudioBlock& block) override { next_.OnAudio(block); }
  bool HearsAudio() const override { return next_.HearsAudio(); }
  bool SeesPictures() const override { return next_.SeesPictures(); }
  bool OnStdout(const uint8_t* bytes, size_t count) override { return next_.OnStdout(bytes, count); }
  void OnStderr(const uint8_t* bytes, size_t count) override { next_.OnStderr(bytes, count); }
  void OnPortAccess(const machine::PortAccess& access) override { next_.OnPortAccess(access); }
  bool StopRequested() override { return reached_ || next_.StopRequested(); }
  uint32_t TakeKeyPresses() override { return next_.TakeKeyPresses(); }
  void OnLinger() override { next_.OnLinger(); }

  void ProgramEnded() { programEnded_ = true; }
  bool Reached() const { return reached_; }

 private:
  machine::HostSink& next_;
  machine::VirtualTime limitNs_;
  bool programEnded_ = false;
  bool reached_ = false;
};

}  // namespace

LimitedRun RunPresentationWithin(const machine::MachineConfig& config, machine::HostSink& sink,
                                 machine::VirtualTime lingerNs, const std::vector<uint8_t>* song,
                                 machine::VirtualTime limitNs) {
  const ReplacedSong replaced(song);
  TimeLimit limit(sink, limitNs);
  machine::Machine pc(config, limit);
  machine::RunResult result = machine::RunProgram(pc, LoadProgramImage, Main, kCommand);
  limit.ProgramEnded();
  // A stop in the final screen's time (Ctrl+C, a closed window) is the
  // host's as much as one before it: the program's code stays its own.
  if (!result.stoppedByHost && lingerNs > 0 &&
      pc.IdleUntilKeyPress(lingerNs) == machine::IdleEnd::kStoppedByHost) {
    result.stoppedByHost = true;
  }
  return {result, limit.Reached()};
}

machine::RunResult RunPresentation(const machine::MachineConfig& config, machine::HostSink& sink,
                                   machine::VirtualTime lingerNs, const std::vector<uint8_t>* song) {
  return RunPresentationWithin(config, sink, lingerNs, song, 0).result;
}

}  // namespace host
