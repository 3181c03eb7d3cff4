// Where the presentation's player plays a song otherwise than a
// ProTracker-style tracker would: the effects it ignores or reads its own
// way, the file's own surprises (a foreign tag, samples cut short), what the
// card cannot hold, and a song that never lets the presentation's scene
// end. A composer runs `check` before handing a song in.
//
// check tells only what a listener meets: the places of one pass through
// the song from order entry 0 as the sequencer plays it (its breaks and
// jumps followed), and of an effect that repeats its memory only where that
// memory holds something. Rows that the pass never reaches are listed on
// request, marked, and do not count.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "host/core/song_session.h"
#include "platform/machine/machine.h"

namespace modtool {

// check's exit status when it found something.
inline constexpr int kExitDiffers = 3;

enum class DifferenceKind {
  kPatternLoop,            // E6x
  kPatternDelay,           // EEx
  kOtherExtended,          // E0x, E3x, E7x, EFx (ignored), E4y with a random waveform, E5y
  kSpeedNotTempo,          // F20..F31
  kTempoRounded,           // Fxx of a tempo whose tick rate is rounded down
  kHalfVibrato,            // 4xy, 6xy
  kSlideDown,              // Axy, 5xy, 6xy with both nibbles set
  kStoredOnly,             // 7xy, 8xx
  kBreakPastEnd,           // Dxy to row 64 or more
  kJumpDropped,            // Bxx at or beyond the pattern count
  kInstrumentWithoutNote,  // an instrument number alone that changes the channel's instrument
  kForeignTag,             // a tag of another tracker, read as 15 instruments
  kSampleCutShort,         // the file ends inside a sample
  kCardMemory,             // the samples need more card memory than there is
  kLoadRefused,            // the loader refuses the song
  kSceneNeverEnds,         // no row 62 after tick 1500: the presentation's scene would not end
};
inline constexpr int kDifferenceKinds = static_cast<int>(DifferenceKind::kSceneNeverEnds) + 1;

struct Difference {
  DifferenceKind kind;
  // Where in the song, for the kinds found in its patterns; -1 elsewhere.
  int order = -1;
  int pattern = -1;
  int row = -1;
  int channel = -1;
  std::string text = {};  // what plays here, and how a tracker plays it
  bool reached = true;    // false: a row that one pass from order entry 0 never plays
};

// What a silent run of the song shows: the rows of one pass from order entry
// 0, as the sequencer started them, and whether the presentation's scene
// would end with it.
struct SongPass {
  std::vector<RowStart> rows;
  bool sceneEnds = true;
  bool interrupted = false;  // stop was raised: the pass is not whole
};

// The pass on a PC like config's; stop (a signal) ends it at once.
SongPass PlayPass(const machine::MachineConfig& config, const std::vector<uint8_t>& song,
                  const std::atomic<bool>* stop = nullptr);

// loaded: the song's load on a fresh PC (with the card memory the user
// chose); pass: PlayPass's. withUnreached: also the places in rows of the
// song's order entries that the pass never plays.
std::vector<Difference> FindDifferences(const std::vector<uint8_t>& song, const ModPlayOutcome& loaded,
                                        const SongPass& pass, bool withUnreached = false);

// "order   2  pattern  4  row 16  channel 1  E62: ...", or the text alone;
// an unreached place ends in "(not reached)".
std::string DifferenceLine(const Difference& difference);

// Whether a place sets check's exit status: not a row the pass never
// plays, and not the vibrato's depth (the same number means half the swing
// here, which a composer hears and sets by ear; the presentation's own song
// uses it so).
bool SetsExitStatus(const Difference& difference);

// One line: how many of each kind, or that nothing differs. vibratoListed:
// the vibrato places were printed one by one (--verbose).
std::string DifferenceSummary(const std::vector<Difference>& differences, bool vibratoListed = true);

}  // namespace modtool
