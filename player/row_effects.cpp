// The row effects: each channel's effect and parameter are stored for the
// tick effects, the effect memories are filled, and the effects that act once
// per row are carried out at once.
#include "player/row_effects.h"

#include "gus/voice.h"
#include "modload/module_header.h"
#include "modload/pattern_conversion.h"
#include "player/channel_voice.h"
#include "player/effects.h"
#include "player/player_state.h"
#include "player/song_position.h"

namespace {

constexpr int32_t kPitInputHz = 1193182;
// Slides in this table begin on the row's second tick.
constexpr uint8_t kFromSecondTick = 2;

// A parameter whose low nibble is set keeps only that nibble: a downward
// volume slide takes precedence over an upward one.
uint8_t SlideParam(uint8_t p) {
  const uint8_t y = static_cast<uint8_t>(p & 15);
  return y != 0 ? y : p;
}

void ChangeTempo(uint8_t p) {
  tempo = p < kMinTempo ? kMinTempo : p;
  const int32_t ticksPerSecond = tempo * 4 / 10;
  timerDivisor = static_cast<uint16_t>(kPitInputHz / ticksPerSecond);
  SetTimerDivisor(timerDivisor);
}

void ExtendedEffect(uint8_t c, uint8_t x, uint8_t y) {
  ChannelState& channel = channels[c];
  switch (x) {
    case kFineSlideUp:
      channel.period = channel.period < kMinPeriod + y ? kMinPeriod
                                                       : static_cast<uint16_t>(channel.period - y);
      PitchWrite(c, channel.period);
      break;
    case kFineSlideDown:
      channel.period = channel.period + y > kMaxPeriod ? kMaxPeriod
                                                       : static_cast<uint16_t>(channel.period + y);
      PitchWrite(c, channel.period);
      break;
    case kVibratoWaveform:
      channel.vibratoWaveform = y;
      break;
    case kSetFinetune:
      // The record itself changes, for every later note of the instrument.
      instruments[InstrumentRecord(channel.instrument)].finetune = y;
      break;
    case kSetPan:
      channel.pan = y;
      GusSetPan(ChannelVoice(c), y);
      break;
    case kRetrigger:
      if (y != 0) {
        channel.retrigCounter = y;
      } else {
        channel.effect = kNoEffect;
      }
      break;
    case kFineVolumeUp:
      channel.volume = channel.volume + y > kMaxChannelVolume ? kMaxChannelVolume
                                                       : static_cast<uint8_t>(channel.volume + y);
      VolumeWrite(c);
      break;
    case kFineVolumeDown:
      channel.volume = y > channel.volume ? 0 : static_cast<uint8_t>(channel.volume - y);
      VolumeWrite(c);
      break;
    case kNoteDelay:
      if (y != 0) {
        channel.effectDelay = static_cast<uint8_t>(y + 1);
      } else {
        channel.effect = kNoEffect;
      }
      break;
    default:  // the note cut acts tick by tick; the rest do nothing
      break;
  }
}

void MoveToSampleOffset(uint8_t c, uint32_t offset) {
  const uint8_t voice = ChannelVoice(c);
  const uint8_t ins = InstrumentRecord(channels[c].instrument);
  const Instrument& record = instruments[ins];
  const int32_t a = sampleAddresses[ins];
  // As at a note start: an offset at or beyond the sample's last byte plays
  // the loop of a looping sample and silences a one-shot one.
  if (offset >= record.length) {
    if (record.loopEnd > 2) {
      GusSetPosition(voice, a + record.loopStart);
    } else {
      SilenceChannelVoice(c, ins);
    }
    return;
  }
  GusSetPosition(voice, a + static_cast<int32_t>(offset));
}

void RowEffect(uint8_t c) {
  ChannelState& channel = channels[c];
  const PatternCell& cell = CurrentCell(c);
  const uint8_t p = cell.param;
  const uint8_t x = static_cast<uint8_t>(p >> 4);
  const uint8_t y = static_cast<uint8_t>(p & 15);
  channel.effectDelay = 0;
  channel.effect = kNoEffect;

  switch (cell.effect) {
    case kArpeggio:
      if (p != 0) {
        channel.effect = kArpeggio;
        channel.param = p;
        channel.arpeggio1 = x;
        channel.arpeggio2 = y;
        channel.arpeggioStep = 0;
      }
      break;
    case kSlideUp:
    case kSlideDown:
      channel.effect = cell.effect;
      channel.param = p;
      channel.effectDelay = kFromSecondTick;
      break;
    case kTonePortamento:
      channel.effect = kTonePortamento;
      if (p != 0) {
        channel.portaSpeed = p;
      }
      channel.param = channel.portaSpeed;
      channel.effectDelay = kFromSecondTick;
      break;
    case kVibrato: {
      const uint8_t depth = y != 0 ? y : static_cast<uint8_t>(channel.vibratoParam & 15);
      const uint8_t rate = x != 0 ? x : static_cast<uint8_t>(channel.vibratoParam >> 4);
      channel.effect = kVibrato;
      channel.vibratoParam = static_cast<uint8_t>(rate * 16 + depth);
      channel.param = channel.vibratoParam;
      break;
    }
    case kPortamentoVolumeSlide:
    case kVibratoVolumeSlide:
      channel.effect = cell.effect;
      channel.param = SlideParam(p);
      break;
    case kTremolo:
    case kSetPanPosition:
      channel.effect = cell.effect;
      channel.param = p;
      break;
    case kSampleOffset:
      channel.effect = kSampleOffset;
      channel.param = p;
      MoveToSampleOffset(c, static_cast<uint32_t>(p) * 256);
      break;
    case kVolumeSlide:
      channel.effect = kVolumeSlide;
      channel.param = SlideParam(p);
      channel.effectDelay = kFromSecondTick;
      break;
    case kPositionJump:
      if (p < patternCount) {
        nextOrder = p;
        nextRow = 0;
        jumpPending = true;
      }
      break;
    case kSetVolume: {
      const uint8_t v = p > kMaxChannelVolume ? kMaxChannelVolume : p;
      channel.effect = kSetVolume;
      channel.param = v;
      channel.volume = v;
      VolumeWrite(c);
      break;
    }
    case kPatternBreak:
      // The row is not limited here; the sequencer moves a row of 64 or more
      // on to the entry after the target.
      nextOrder = static_cast<uint8_t>(currentOrder + 1);
      nextRow = static_cast<uint8_t>(10 * x + y);
      jumpPending = true;
      break;
    case kExtended:
      channel.effect = kExtended;
      channel.param = p;
      ExtendedEffect(c, x, y);
      break;
    case kSpeedOrTempo:
      channel.effect = kSpeedOrTempo;
      channel.param = p;
      if (p > kMaxSpeed) {
        ChangeTempo(p);
      } else {
        speed = p;
      }
      break;
    default:
      break;
  }
}

}  // namespace

void ProcessRowEffects() {
  nextOrder = currentOrder;
  nextRow = currentRow;
  jumpPending = false;
  const uint8_t count = PlayedChannels();
  for (uint8_t c = 0; c < count; ++c) {
    if (channels[c].offsetApplied) {
      // The trigger already stored 9xx and started the note at the offset.
      channels[c].offsetApplied = false;
      continue;
    }
    RowEffect(c);
  }
}
