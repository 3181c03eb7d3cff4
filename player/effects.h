// The MOD format's effect commands (the cell's effect nibble) and the
// extended commands of effect 14 (Exy, by x), as the player acts on them.
#pragma once

#include <cstdint>

enum Effect : uint8_t {
  kArpeggio = 0,
  kSlideUp = 1,
  kSlideDown = 2,
  kTonePortamento = 3,
  kVibrato = 4,
  kPortamentoVolumeSlide = 5,
  kVibratoVolumeSlide = 6,
  kTremolo = 7,         // stored for the channel; the volume does not swing
  kSetPanPosition = 8,  // 8xx; stored for the channel, the pan stays
  kSampleOffset = 9,
  kVolumeSlide = 10,
  kPositionJump = 11,
  kSetVolume = 12,
  kPatternBreak = 13,
  kExtended = 14,
  kSpeedOrTempo = 15,
};

enum ExtendedEffect : uint8_t {
  kFineSlideUp = 1,
  kFineSlideDown = 2,
  kVibratoWaveform = 4,
  kSetFinetune = 5,
  kSetPan = 8,
  kRetrigger = 9,
  kFineVolumeUp = 10,
  kFineVolumeDown = 11,
  kNoteCut = 12,
  kNoteDelay = 13,
};

inline constexpr uint8_t kMaxChannelVolume = 64;
