#include "host/core/presentation_song_notes.h"

#include "demo/demo_sequence.h"
#include "host/core/song_session.h"
#include "host/core/unplayable_reason.h"

namespace host {

namespace {

// Ends the silent run as soon as the scene would end, or at a signal.
class SceneEndWatch final : public machine::HostSink {
 public:
  explicit SceneEndWatch(const std::atomic<bool>* stop) : stop_(stop) {}
  bool StopRequested() override { return sceneEnds || Interrupted(); }
  bool HearsAudio() const override { return false; }
  bool SeesPictures() const override { return false; }
  bool Interrupted() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }
  bool sceneEnds = false;

 private:
  const std::atomic<bool>* stop_;
};

}  // namespace

std::string SceneNeverEndsText() {
  return "the song does not come to row " + std::to_string(kSceneEndRow) + " or more within " +
         std::to_string(kSceneEndSearchTicks) + " ticks after tick " + std::to_string(kSceneEndsAfter) +
         ", so the presentation's scene would not end";
}

PresentationSongNotes NotesOnPresentationSong(const machine::MachineConfig& config, const std::vector<uint8_t>& song,
                                              const std::atomic<bool>* stop) {
  SceneEndWatch watch(stop);
  machine::Machine pc(config, watch);
  machine::CurrentMachine current(pc);
  ModPlayOutcome outcome;
  ModPlaySettings settings;
  settings.song = &song;
  // As Main runs it: its frame buffers taken first, playback started even
  // after a failed load, at its master volume, for as long as the scene lasts.
  settings.takeFrameBuffers = true;
  settings.playUnplayable = true;
  settings.stopAfterOnePass = false;
  settings.maxTicks = kSceneEndsAfter + kSceneEndSearchTicks;
  settings.onRow = [&](const RowStart& row) {
    if (outcome.ticksPlayed > kSceneEndsAfter && row.row >= kSceneEndRow) watch.sceneEnds = true;
  };
  RunSongSession(pc, settings, outcome);

  PresentationSongNotes found;
  found.sceneEnds = watch.sceneEnds;
  found.interrupted = !watch.sceneEnds && watch.Interrupted();
  const bool cardInstalled = !config.gusBasePorts.empty();
  if (outcome.loadError != 0) {
    found.notes.push_back(UnplayableReason(outcome) + "; the scene runs without its song");
  } else if (cardInstalled && !outcome.Playable()) {
    // The loader places every sample all the same; what lies past the
    // card's memory is not kept.
    found.notes.push_back(UnplayableReason(outcome) + "; the samples past the card's end do not sound as written");
  }
  return found;
}

}  // namespace host
