#include "host/core/presentation_song_notes.h"

#include "demo/demo_sequence.h"
#include "host/core/song_session.h"
#include "host/core/unplayable_reason.h"

namespace host {

namespace {

// Ends the silent run as soon as the scene would end.
class SceneEndWatch final : public machine::HostSink {
 public:
  bool StopRequested() override { return sceneEnds; }
  bool HearsAudio() const override { return false; }
  bool SeesPictures() const override { return false; }
  bool sceneEnds = false;
};

}  // namespace

std::vector<std::string> PresentationSongNotes(const machine::MachineConfig& config,
                                               const std::vector<uint8_t>& song) {
  SceneEndWatch watch;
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

  std::vector<std::string> notes;
  const bool cardInstalled = !config.gusBasePorts.empty();
  if (outcome.loadError != 0) {
    notes.push_back(UnplayableReason(outcome) + "; the scene runs without its song");
  } else if (cardInstalled && !outcome.Playable()) {
    // The loader places every sample all the same; what lies past the
    // card's memory is not kept.
    notes.push_back(UnplayableReason(outcome) + "; the samples past the card's end do not sound as written");
  }
  if (!watch.sceneEnds) {
    notes.push_back("the song does not come to row " + std::to_string(kSceneEndRow) + " or more within " +
                    std::to_string(kSceneEndSearchTicks) + " ticks after tick " +
                    std::to_string(kSceneEndsAfter) + ", so the scene may never end (Ctrl+C stops the run)");
  }
  return notes;
}

}  // namespace host
