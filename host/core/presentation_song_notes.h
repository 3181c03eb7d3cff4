// What a person who runs the presentation with their own song (sammalkuu
// --song) should know before it starts, found by a silent run of the song on
// a PC like the run's: why the scene will be silent or the card cannot hold
// the samples, and a song that never lets the scene end.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace host {

// How long after tick kSceneEndsAfter the song is followed for its end row:
// at the slowest speed (32) a pattern takes 2048 ticks; this is ten of them.
inline constexpr uint32_t kSceneEndSearchTicks = 20480;

struct PresentationSongNotes {
  // One clause per finding about the load and the card, without the file's
  // name; none for a song that loads and fits the card.
  std::vector<std::string> notes;
  // The song comes to row kSceneEndRow or more after tick kSceneEndsAfter,
  // within kSceneEndSearchTicks, so the scene ends.
  bool sceneEnds = true;
  // The search was stopped by stop (a signal) before it was done.
  bool interrupted = false;
};

// The clause that says the scene would not end, without what ends the run.
std::string SceneNeverEndsText();

// stop: raised by a signal, ends the search at once; nullptr: never.
PresentationSongNotes NotesOnPresentationSong(const machine::MachineConfig& config, const std::vector<uint8_t>& song,
                                              const std::atomic<bool>* stop = nullptr);

}  // namespace host
