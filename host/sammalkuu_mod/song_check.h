// Where the presentation's player plays a song otherwise than a
// ProTracker-style tracker would: the effects it ignores or reads its own
// way, the file's own surprises (a foreign tag, samples cut short), and what
// the card cannot hold. A composer runs `check` before handing a song in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/core/song_session.h"

namespace modtool {

// check's exit status when it found something.
inline constexpr int kExitDiffers = 3;

enum class DifferenceKind {
  kPatternLoop,      // E6x
  kPatternDelay,     // EEx
  kOtherExtended,    // E0x, E3x, E7x, EFx (ignored), E4y with a random waveform, E5y
  kSpeedNotTempo,    // F20..F31
  kHalfVibrato,      // 4xy, 6xy
  kSlideDown,        // Axy, 5xy, 6xy with both nibbles set
  kStoredOnly,       // 7xy, 8xx
  kBreakPastEnd,     // Dxy to row 64 or more
  kJumpDropped,      // Bxx at or beyond the pattern count
  kForeignTag,       // a tag of another tracker, read as 15 instruments
  kSampleCutShort,   // the file ends inside a sample
  kCardMemory,       // the samples need more card memory than there is
  kLoadRefused,      // the loader refuses the song
};
inline constexpr int kDifferenceKinds = static_cast<int>(DifferenceKind::kLoadRefused) + 1;

struct Difference {
  DifferenceKind kind;
  // Where in the song, for the kinds found in its patterns; -1 elsewhere.
  int order = -1;
  int pattern = -1;
  int row = -1;
  int channel = -1;
  std::string text = {};  // what plays here, and how a tracker plays it
};

// Walks the order list as it plays: each entry's pattern row by row, up to a
// row that breaks or jumps away. outcome is the song's load on a fresh PC
// (with the card memory the user chose).
std::vector<Difference> FindDifferences(const std::vector<uint8_t>& song, const ModPlayOutcome& outcome);

// "order   2  pattern  4  row 16  channel 1  E62: ...", or the text alone.
std::string DifferenceLine(const Difference& difference);

// Whether a kind sets check's exit status. The vibrato's depth is listed but
// does not: the same number means half the swing here, which a composer
// hears and sets by ear, and the presentation's own song uses it so.
bool SetsExitStatus(DifferenceKind kind);

// One line: how many of each kind, or that nothing differs.
std::string DifferenceSummary(const std::vector<Difference>& differences);

}  // namespace modtool
