// Why the player cannot play a song, in words: what sammalkuu-mod refuses a
// song for, and what sammalkuu --song says before its silent scene.
#pragma once

#include <string>

#include "host/core/song_session.h"

namespace host {

// The loader's error, no card, or too little card memory, as one clause;
// empty when the song plays.
std::string UnplayableReason(const ModPlayOutcome& outcome);

}  // namespace host
