// What a person who runs the presentation with their own song (sammalkuu
// --song) should know before it starts, found by a silent run of the song on
// a PC like the run's: why the scene will be silent or the card cannot hold
// the samples, and a song that never lets the scene end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace host {

// How long after tick kSceneEndsAfter the song is followed for its end row:
// at the slowest speed (32) a pattern takes 2048 ticks; this is ten of them.
inline constexpr uint32_t kSceneEndSearchTicks = 20480;

// One clause per finding, without the file's name; none for a song that
// loads, fits the card and reaches the scene's end.
std::vector<std::string> PresentationSongNotes(const machine::MachineConfig& config,
                                               const std::vector<uint8_t>& song);

}  // namespace host
