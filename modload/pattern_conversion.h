// The song's patterns unpacked once, at load time, into the player's cells.
#pragma once

#include <cstdint>

#include "modload/memory_stream.h"
#include "modload/mod_format.h"

inline constexpr int kPatternRows = kModPatternRows;
inline constexpr int kPatternChannels = kModMaxPlayedChannels;
inline constexpr int kMaxPatterns = kModMaxPatterns;
inline constexpr int kOrderEntries = 256;

struct PatternCell {
  uint16_t period;     // 12-bit Amiga period; 0 = no note
  uint8_t note;        // 1..48 in the finetune-0 period table; 0 = none
  uint8_t instrument;  // as stored, 0..255; 0 = none
  uint8_t effect;      // 0..15
  uint8_t param;
};
static_assert(sizeof(PatternCell) == 6);

struct Pattern {
  PatternCell cells[kPatternRows][kPatternChannels];  // [row][channel]
};
static_assert(sizeof(Pattern) == 3072);

using OrderTable = uint8_t[kOrderEntries];

extern OrderTable orders;
extern Pattern* patterns[kMaxPatterns];  // nullptr where no block is held
extern uint16_t patternCount;            // highest order entry + 1

void LoadPatterns(MemoryStream& stream);
// The pattern blocks that a load takes for an order list of
// kModOrderListEntries entries; 0 when an entry names a pattern of
// kMaxPatterns or more, which the load refuses. Also for a host that sizes
// the heap for a song before the run.
uint16_t PatternBlocksFor(const uint8_t* orderList);
void ConvertPattern(MemoryStream& stream, uint8_t patternNumber);

// No pattern block held, the order list zeroed and patternCount 0, as a
// fresh load of the program leaves them.
void ResetPatternData();
