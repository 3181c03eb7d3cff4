// What sammalkuu-mod prints: the song's tables, one trace line per row, and
// the reason a song cannot be played, in words.
#pragma once

#include <string>
#include <vector>

#include "host/core/song_session.h"

namespace host {

// The title, the tag and what it means, channels, the one-pass duration,
// the tuning, song length, order list, pattern count, the instrument table (names in
// printable bytes, finetune signed) and the file's size against the
// player's limit. song is the file's bytes; passEnded false: the pass did not
// end within onePass.
std::string InfoText(const ModPlayOutcome& outcome, const std::string& path,
                     const std::vector<uint8_t>& song, machine::VirtualTime onePass, bool passEnded = true);

// How this player's notes stand against a tracker's on a PAL Amiga, whose
// periods count a 3.55 MHz clock: its frequency table counts 3.58 MHz, and
// each word is rounded down. "+14 cents at C-2 ..." in one line.
std::string TuningText();

// Printable ASCII as it stands, any other byte as '.'; stops at a 0 byte.
std::string PrintableText(const uint8_t* bytes, size_t count);

// The finetune byte as the signed eighths of a semitone its low nibble
// means: 0..7 up, 8..15 down by 8 to 1.
int SignedFinetune(uint8_t finetune);

// "1:02.345".
std::string DurationText(machine::VirtualTime time);

// One line: song time, order, pattern, row, speed, tempo, then per channel the
// note, instrument and effect that the row started.
std::string TraceLine(const RowStart& row);

// One channel's cell as the trace line shows it: note (or the period that
// is not in the table), instrument, effect: "C-2 01 C40", "--- .. ...".
std::string CellText(const PatternCell& cell);
// In place of the cells of a pattern whose block is not held.
inline constexpr const char* kUnheldCellText = "... .. ...";

// "C-2" for note 13, "---" for none.
std::string NoteName(uint8_t note);

}  // namespace host
