/*
 * Turns channel records into card writes, with table lookups that bound volume, period and
 * instrument first.
 */
#include "player/channel_voice.h"

#include "gus/voice.h"
#include "modload/module_header.h"
#include "player/player_state.h"

uint8_t ChannelVoice(uint8_t channel) { return static_cast<uint8_t>(channel + 1); }

void VolumeWrite(uint8_t channel) {
  GusSetVolume(ChannelVoice(channel), VolumeWord(channels[channel].volume));
}

void PitchWrite(uint8_t channel, uint16_t period) {
  // The limit to 20..1000 applies only to this write; channel.period stays unchanged.
  GusSetFrequency(ChannelVoice(channel), PeriodFrequency(period));
}

void SilenceChannelVoice(uint8_t channel, uint8_t instrument) {
  const uint8_t voice = ChannelVoice(channel);
  GusStopVoice(voice);
  // Instrument 33 uses entry 1, as only the low five bits count.
  GusSetPosition(voice, sampleAddresses[InstrumentRecord(instrument)] - 1);
}
