// The note trigger: on a row's first tick, each channel with a note or an
// instrument number gets its new period, instrument and volume, and its voice
// is restarted, changed in volume only, or left for a note delay.
#include "player/note_trigger.h"

#include "gus/voice.h"
#include "modload/module_header.h"
#include "modload/pattern_conversion.h"
#include "player/channel_voice.h"
#include "player/effects.h"
#include "player/player_state.h"
#include "player/song_position.h"

namespace {

constexpr uint8_t kKeepVibratoPosition = 4;  // bit 2 of vibratoWaveform

enum class Decision : uint8_t { kStart, kKeep, kDelay };

struct TriggerWork {
  Decision decision;
  uint8_t vol;
  uint8_t note;
  uint16_t freq;
  uint8_t ins;
  uint32_t offset;
};

uint16_t LimitPeriod(uint16_t period) {
  if (period > kMaxPeriod) {
    return kMaxPeriod;
  }
  return period < kMinPeriod ? kMinPeriod : period;
}

void ApplyRowStartEffect(uint8_t c, const PatternCell& cell, TriggerWork& work) {
  ChannelState& channel = channels[c];
  const uint8_t p = cell.param;
  const uint8_t x = static_cast<uint8_t>(p >> 4);
  const uint8_t y = static_cast<uint8_t>(p & 15);
  switch (cell.effect) {
    case kSampleOffset:
      work.offset = static_cast<uint32_t>(p) * 256;
      channel.offsetApplied = true;
      channel.effect = kSampleOffset;
      channel.param = p;
      break;
    case kSetVolume:
      work.vol = p > kMaxChannelVolume ? kMaxChannelVolume : p;
      break;
    case kExtended:
      if (x == kVibratoWaveform) {
        channel.effect = kExtended;
        channel.param = p;
        channel.vibratoWaveform = y;
      } else if (x == kNoteCut && y == 0) {
        work.decision = Decision::kKeep;
        SilenceChannelVoice(c, work.ins);
      } else if (x == kNoteDelay) {
        work.decision = y > 0 ? Decision::kDelay : Decision::kStart;
      }
      break;
    default:
      break;
  }
}

void TriggerChannel(uint8_t c) {
  ChannelState& channel = channels[c];

  // The previous row ended on an arpeggio: back to the note's own pitch.
  if (channel.effect == 0) {
    // A channel that never played a table note has no entry to go back to;
    // its own period is its pitch.
    const uint16_t period = channel.note == 0
                                ? channel.period
                                : NotePeriod(InstrumentFinetune(channel.instrument), channel.note);
    PitchWrite(c, period);
  }

  const PatternCell& cell = CurrentCell(c);
  // The instrument table has records 0..31; a higher number in a song from
  // outside names no instrument.
  const uint8_t cellInstrument = cell.instrument > kLastInstrumentRecord ? 0 : cell.instrument;
  if (cell.period == 0 && cellInstrument == 0) {
    return;
  }

  TriggerWork work = {Decision::kKeep,
                      channel.volume,
                      channel.note,
                      PeriodFrequency(channel.period),
                      cellInstrument != 0 ? cellInstrument : channel.instrument,
                      0};
  channel.effectDelay = 0;
  channel.retrigCounter = 0;

  const Instrument& record = instruments[work.ins];
  if (cell.effect == kTonePortamento || cell.effect == kPortamentoVolumeSlide) {
    if (cell.note != 0) {
      work.note = cell.note;
      channel.targetPeriod = LimitPeriod(NotePeriod(record.finetune, work.note));
    }
  } else if (cell.period != 0) {
    uint16_t period = cell.period;
    if (cell.note != 0) {
      work.note = cell.note;
      period = NotePeriod(record.finetune, work.note);
    }
    period = LimitPeriod(period);
    channel.targetPeriod = period;
    channel.period = period;
    work.freq = PeriodFrequency(period);
    work.decision = Decision::kStart;
  }

  if (cellInstrument != 0) {
    // A default volume above 64 from outside counts as 64, as Cxx does.
    work.vol = record.volume > kMaxChannelVolume ? kMaxChannelVolume : record.volume;
    if (work.ins != channel.instrument) {
      work.decision = Decision::kStart;
    }
  }
  if (record.length > 0) {
    work.offset = 2;
  }
  channel.offsetApplied = false;

  ApplyRowStartEffect(c, cell, work);

  channel.volume = work.vol;
  channel.note = work.note;
  if ((channel.vibratoWaveform & kKeepVibratoPosition) == 0) {
    channel.vibratoPosition = 0;
  }
  channel.instrument = work.ins;

  switch (work.decision) {
    case Decision::kStart:
      StartChannelNote(c, work.offset, false);
      break;
    case Decision::kKeep:
      VolumeWrite(c);
      break;
    case Decision::kDelay:
      break;
  }
}

}  // namespace

void StartChannelNote(uint8_t c, uint32_t offset, bool delayedNote) {
  const ChannelState& channel = channels[c];
  const uint8_t voice = ChannelVoice(c);
  const uint8_t ins = InstrumentRecord(channel.instrument);
  const Instrument& record = instruments[ins];
  const int32_t a = sampleAddresses[ins];
  const bool looping = record.loopEnd > 2;

  // A start at or beyond the sample's last byte (an empty instrument, or a
  // 9xx past the end) has nothing to play from there: a looping sample goes
  // straight to its loop, a one-shot sample stays silent.
  if (offset >= record.length) {
    if (!looping) {
      SilenceChannelVoice(c, ins);
      return;
    }
    offset = record.loopStart;
  }
  const int32_t start = a + static_cast<int32_t>(offset);
  const uint16_t frequency = PeriodFrequency(channel.period);
  const uint16_t volume = VolumeWord(channel.volume);
  GusSetPan(voice, channel.pan);
  if (looping) {
    GusStartVoice(voice, kVoiceModeLooping, start, a + record.loopStart, a + record.loopEnd,
                  frequency, volume);
  } else if (delayedNote) {
    GusStartVoice(voice, kVoiceModeOneShot, start, a, a + record.length + 1, frequency, volume);
  } else {
    GusStartVoice(voice, kVoiceModeOneShot, start, start, a + record.length, frequency, volume);
  }
}

void TriggerRow() {
  const uint8_t count = PlayedChannels();
  for (uint8_t c = 0; c < count; ++c) {
    TriggerChannel(c);
  }
}
