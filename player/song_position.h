// Where the song is: the cell each channel plays in the row in force, and how
// many channels the engine works on. The sequencer moves the position; the
// trigger and the effects only read it through these two.
#pragma once

#include <cstdint>

#include "modload/pattern_conversion.h"

// The cell of a channel in the row in force (currentRow of the pattern that
// orders[currentOrder] names). A row beyond 63, an order entry naming no held
// pattern block (a failed load, an entry past the song) or a channel beyond
// the eight of a row reads as an empty cell: no note, no instrument, no effect.
const PatternCell &CurrentCell(uint8_t channel);

// The channels the engine works on: channelCount, but never more than the
// eight that the channel records and the pattern rows hold.
uint8_t PlayedChannels();

// Back to the song's first row, with no jump pending and the tick count at 0.
void RewindSongPosition();
