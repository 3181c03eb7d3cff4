// Starting the notes of a new row.
#pragma once

#include <cstdint>

void TriggerRow();

// Starts the channel's instrument on its voice (pan, then the start) at the
// channel's period and volume, from a byte offset into the sample. A one-shot
// sample plays from the offset to its last byte; a delayed note (EDy) loops
// from the sample's byte 0 and runs one byte further. Shared by the trigger
// and the note delay of the tick effects.
void StartChannelNote(uint8_t channel, uint32_t offset, bool delayedNote);
