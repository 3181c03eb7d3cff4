// One tick of the song: rows, orders, jumps and breaks.
#pragma once

#include <cstdint>

#include "modload/pattern_conversion.h"

void PlayerTick();

// The cell of a channel in the row in force (currentRow of the pattern that
// orders[currentOrder] names). A row beyond 63, an order entry naming no held
// pattern block (a failed load, an entry past the song) or a channel beyond
// the eight of a row reads as an empty cell: no note, no instrument, no effect.
const PatternCell& CurrentCell(uint8_t channel);

// The channels the engine works on: channelCount, but never more than the
// eight that the channel records and the pattern rows hold.
uint8_t PlayedChannels();
