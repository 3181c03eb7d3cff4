// What sammalkuu-mod prints: the song's tables, one trace line per row, and
// the reason a song cannot be played, in words.
#pragma once

#include <string>

#include "host/core/song_session.h"

namespace modtool {

// The variant, channels, song length, order list, pattern count, instrument
// table and the file's size against the player's limit.
std::string InfoText(const host::SessionOutcome& outcome, const std::string& path, size_t fileBytes);

// Why the song cannot be played (the loader's error, no card, too little card
// memory), or an empty string when it can.
std::string ProblemText(const host::SessionOutcome& outcome);

// One line: song time, order, pattern, row, speed, tempo, then per channel the
// note, instrument and effect that the row started.
std::string TraceLine(const host::RowStart& row);

// "C-2" for note 13, "---" for none.
std::string NoteName(uint8_t note);

}  // namespace modtool
