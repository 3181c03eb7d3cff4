// The tick effects: arpeggio, slides, tone portamento, vibrato, volume
// slides, retrigger, note cut and note delay, once per tick from the channel
// records that the row effects filled.
#include "player/tick_effects.h"

#include "gus/voice.h"
#include "modload/module_header.h"
#include "player/channel_voice.h"
#include "player/effects.h"
#include "player/note_trigger.h"
#include "player/player_state.h"
#include "player/song_position.h"

namespace {

constexpr uint8_t kSquareWaveform = 2;

// Cycles through three pitches, one per tick: the note itself, then arpeggio1 and arpeggio2
// semitones above it. Only PitchWrite gets the result; channel.period keeps the base pitch.
void Arpeggio(uint8_t c) {
  ChannelState& channel = channels[c];
  const uint8_t step = static_cast<uint8_t>(channel.arpeggioStep % 3);
  ++channel.arpeggioStep;
  if (channel.note == 0) {
    // No table note has been played on the channel, so there is nothing to
    // count semitones from: the arpeggio holds the channel's own period.
    PitchWrite(c, channel.period);
    return;
  }
  const uint8_t offset = step == 0 ? 0 : (step == 1 ? channel.arpeggio1 : channel.arpeggio2);
  // Notes above the table's highest (48) play as 48.
  const int n = channel.note + offset;
  const uint8_t note = static_cast<uint8_t>(n > kPeriodNotes ? kPeriodNotes : n);
  PitchWrite(c, NotePeriod(InstrumentFinetune(channel.instrument), note));
}

void SlideUp(uint8_t c) {
  ChannelState& channel = channels[c];
  // A smaller period is a higher pitch. In int, period 100 less param 200 gives -100 and meets the
  // limit; in uint16_t it would wrap to 65436.
  const int period = channel.period - channel.param;
  channel.period = static_cast<uint16_t>(period < kMinPeriod ? kMinPeriod : period);
  PitchWrite(c, channel.period);
}

void SlideDown(uint8_t c) {
  ChannelState& channel = channels[c];
  const int period = channel.period + channel.param;
  channel.period = static_cast<uint16_t>(period > kMaxPeriod ? kMaxPeriod : period);
  PitchWrite(c, channel.period);
}

// Moves the period by portaSpeed towards targetPeriod and stops on it exactly. From 428 to 404 at
// speed 10 it goes 418, 408, then 398 is pulled back to 404.
void TonePortamento(uint8_t c) {
  ChannelState& channel = channels[c];
  int period = channel.period;
  if (period < channel.targetPeriod) {
    period += channel.portaSpeed;
    if (period > channel.targetPeriod) {
      period = channel.targetPeriod;
    }
  } else {
    period -= channel.portaSpeed;
    if (period < channel.targetPeriod) {
      period = channel.targetPeriod;
    }
  }
  channel.period = static_cast<uint16_t>(period);
  PitchWrite(c, channel.period);
}

// Swings the pitch around channel.period without storing the result there, so the swings do not
// add up from tick to tick.
void Vibrato(uint8_t c) {
  ChannelState& channel = channels[c];
  const int depth = channel.vibratoParam & 15;
  const int rate = channel.vibratoParam >> 4;
  uint8_t waveform = channel.vibratoWaveform & 3;
  // Selector 3 has no waveform of its own; it plays the square.
  if (waveform > kSquareWaveform) {
    waveform = kSquareWaveform;
  }
  const int d = vibratoWaveforms[waveform][channel.vibratoPosition & 63] * depth / 64;
  int period = channel.period + d;
  if (period < kMinPeriod) {
    period = kMinPeriod;
  } else if (period > kMaxPeriod) {
    period = kMaxPeriod;
  }
  PitchWrite(c, static_cast<uint16_t>(period));
  // The rate is at most 15, so the sum is at most 78 and one subtraction brings it back into
  // 0..63: position 60 at rate 8 goes to 4.
  int position = (channel.vibratoPosition & 63) + rate;
  if (position > 63) {
    position -= 64;
  }
  channel.vibratoPosition = static_cast<uint8_t>(position);
}

void VolumeSlide(uint8_t c) {
  ChannelState& channel = channels[c];
  const uint8_t x = static_cast<uint8_t>(channel.param >> 4);
  const uint8_t y = static_cast<uint8_t>(channel.param & 15);
  // The low nibble wins when both are set: param 0x25 lowers the volume by 5 and ignores the 2.
  if (y != 0) {
    channel.volume = y > channel.volume ? 0 : static_cast<uint8_t>(channel.volume - y);
  } else {
    const int volume = channel.volume + x;
    channel.volume = static_cast<uint8_t>(volume > kMaxChannelVolume ? kMaxChannelVolume : volume);
  }
  VolumeWrite(c);
}

void Extended(uint8_t c, bool delayEnded) {
  ChannelState& channel = channels[c];
  const uint8_t voice = ChannelVoice(c);
  const uint8_t x = static_cast<uint8_t>(channel.param >> 4);
  const uint8_t y = static_cast<uint8_t>(channel.param & 15);
  switch (x) {
    case kRetrigger:
      // Counted down before the test, so a count of 1 restarts the sample on this very tick; the
      // reload with y spaces later restarts y ticks apart.
      --channel.retrigCounter;
      if (channel.retrigCounter == 0) {
        GusSetPosition(voice, sampleAddresses[InstrumentRecord(channel.instrument)] + 2);
        channel.retrigCounter = y;
      }
      break;
    case kNoteCut:
      if (y == 0) {
        GusSetVolume(voice, 0);
      } else {
        // The param itself is the countdown, with the high nibble kept so that the next tick comes
        // back to this case. A low nibble of 3 goes 2, 1, 0 and the fourth tick silences the
        // voice.
        channel.param = static_cast<uint8_t>(x * 16 + (y - 1));
      }
      break;
    case kNoteDelay:
      // Only on the tick on which the delay runs out.
      if (delayEnded) {
        StartChannelNote(c, 2, true);
      }
      break;
    default:
      break;
  }
}

}  // namespace

void ProcessTickEffects() {
  const uint8_t count = PlayedChannels();
  for (uint8_t c = 0; c < count; ++c) {
    ChannelState& channel = channels[c];
    bool delayEnded = false;
    // A delay of 3 skips two ticks and runs the effect on the third, with delayEnded true on that
    // tick alone; later ticks find the delay at 0 and run with it false.
    if (channel.effectDelay > 0) {
      --channel.effectDelay;
      delayEnded = channel.effectDelay == 0;
    }
    if (channel.effectDelay != 0) {
      continue;
    }
    switch (channel.effect) {
      case kArpeggio:
        Arpeggio(c);
        break;
      case kSlideUp:
        SlideUp(c);
        break;
      case kSlideDown:
        SlideDown(c);
        break;
      case kTonePortamento:
        TonePortamento(c);
        break;
      case kVibrato:
        Vibrato(c);
        break;
      case kPortamentoVolumeSlide:
        // The two do not compete for param: the volume slide reads it, while the portamento takes
        // its speed from portaSpeed.
        VolumeSlide(c);
        TonePortamento(c);
        break;
      case kVibratoVolumeSlide:
        Vibrato(c);
        VolumeSlide(c);
        break;
      case kVolumeSlide:
        VolumeSlide(c);
        break;
      case kExtended:
        Extended(c, delayEnded);
        break;
      default:
        break;
    }
  }
}
