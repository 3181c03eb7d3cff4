// The player on the PC's timer interrupt. The PIT runs at the song's tick
// rate; the handler adds each tick's divisor to a 16-bit accumulator and hands
// the interrupt to the saved handler (the BIOS time of day) each time the sum
// passes a multiple of 65536, so that handler still sees one call per 65536
// timer counts, as at the standard rate.
#include "player/player_clock.h"

#include "gus/voice.h"
#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/ports.h"
#include "player/channel_voice.h"
#include "player/player_state.h"
#include "player/sequencer.h"
#include "player/song_position.h"

namespace {

constexpr uint16_t kPicCommandPort = 0x20;
constexpr uint8_t kEndOfInterrupt = 0x20;
constexpr uint8_t kStartSpeed = 6;
constexpr uint8_t kStartTempo = 125;
constexpr uint8_t kCentrePan = 7;
constexpr uint16_t kStartPeriod = 428;

}  // namespace

void StartPlayback() {
  for (ChannelState& channel : channels) {
    // retrigCounter keeps its value: every retrigger sets it before use.
    const uint8_t retrigCounter = channel.retrigCounter;
    channel = ChannelState{};
    channel.period = kStartPeriod;
    channel.targetPeriod = kStartPeriod;
    channel.pan = kCentrePan;
    channel.effect = kNoEffect;
    channel.retrigCounter = retrigCounter;
  }
  speed = kStartSpeed;
  tempo = kStartTempo;

  const uint8_t left = static_cast<uint8_t>(kCentrePan - panSeparation);
  const uint8_t right = static_cast<uint8_t>(kCentrePan + panSeparation);
  const uint8_t pans[4] = {left, right, right, left};
  for (int c = 0; c < kPlayerChannels; ++c) {
    channels[c].pan = pans[c % 4];
  }

  timerAccumulator = 0;
  RewindSongPosition();

  DisableInterrupts();
  DosSetVector(kTimerVector, PlayerTimerHandler);
  timerDivisor = kStartTimerDivisor;
  // Enables interrupts again once the divisor is written.
  SetTimerDivisor(kStartTimerDivisor);
}

void PlayerTimerHandler() {
  EnableInterrupts();
  PlayerTick();
  // The divisor in force at the end of the tick, so a tempo change counts
  // from this interrupt on.
  const uint16_t previous = timerAccumulator;
  timerAccumulator = static_cast<uint16_t>(timerAccumulator + timerDivisor);
  if (previous > timerAccumulator) {
    // The saved handler ends the interrupt at the 8259 itself.
    DisableInterrupts();
    CallAsInterrupt(savedTimerVector);
  } else {
    OutPortByte(kPicCommandPort, kEndOfInterrupt);
  }
}

void StopPlayback() {
  SetTimerDivisor(0);
  DosSetVector(kTimerVector, savedTimerVector);
  for (uint8_t c = 0; c < kPlayerChannels; ++c) {
    GusStopVoice(ChannelVoice(c));
  }
}
