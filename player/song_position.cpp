/*
 * Turns the position and channel count in the player state into bounded reads, and resets that
 * position so that the song starts from the top.
 */
#include "player/song_position.h"

#include "modload/module_header.h"
#include "player/player_state.h"

namespace {

constexpr PatternCell kEmptyCell = {0, 0, 0, 0, 0};

}  // namespace

const PatternCell &CurrentCell(uint8_t channel) {
  const uint8_t patternNumber = orders[currentOrder];
  if (currentRow >= kPatternRows || channel >= kPatternChannels || patternNumber >= kMaxPatterns ||
      patterns[patternNumber] == nullptr) {
    return kEmptyCell;
  }
  return patterns[patternNumber]->cells[currentRow][channel];
}

uint8_t PlayedChannels() {
  return channelCount > kPlayerChannels ? static_cast<uint8_t>(kPlayerChannels) : channelCount;
}

void RewindSongPosition() {
  currentOrder = 0;
  currentRow = 0;
  // PlayerTick copies the next pair over the current one first, so both must be cleared.
  nextOrder = 0;
  nextRow = 0;
  jumpPending = false;
  tick = 0;
}
