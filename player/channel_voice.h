// The card voice that each channel plays on, and the writes that the
// trigger and the effects make to it from the channel's record.
#pragma once

#include <cstdint>

// Channel c plays on voice c + 1; the player leaves voice 0 alone.
uint8_t ChannelVoice(uint8_t channel);

// The channel's volume, through the volume table and the master volume.
void VolumeWrite(uint8_t channel);

// A pitch for the channel's voice; the period is the channel's own or one
// that an effect derives from it (arpeggio, vibrato).
void PitchWrite(uint8_t channel, uint16_t period);

// Stops the channel's voice and leaves it on the zero byte that the sample
// placement puts in front of the instrument's sample. A stopped voice still
// sounds the byte under it at its volume, so a stop anywhere else would turn
// a later volume write into a constant level.
void SilenceChannelVoice(uint8_t channel, uint8_t instrument);
