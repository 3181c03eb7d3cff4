// The GF1's loudness: its logarithmic volume and its 16 pan positions, as
// tables computed once at start.
//
// The chip's volume level is 12 bits: exponent e in the top four, mantissa m
// in the low eight, so 256 steps make an octave. A pan position subtracts an
// attenuation from the level in the same log domain. Facts from the GF1's
// public programmer documentation (volume format, pan register).
#pragma once

#include <cstdint>

namespace machine {

inline constexpr uint32_t kGf1VolumeLevels = 4096;  // 12-bit level
inline constexpr uint32_t kGf1PanPositions = 16;
inline constexpr uint32_t kGf1GainBits = 24;  // gains are fixed point x 2^24

struct Gf1Tables {
  // gain[L] = (256 + m) x 2^e for L = e x 256 + m, and gain[0] = 0: the gain
  // of level L times 2^24. Level 0 is silent by definition; the top level,
  // 4095, is 511 x 2^15 / 2^24 = 0.998.
  int32_t gain[kGf1VolumeLevels];
  // panAttenuation[x] = round(-128 x log2((15 - x) / 15)), with [15] = 4095
  // (the whole range: that side is silent). The left side of pan p uses
  // [p], the right side [15 - p]; 128 per octave makes the law of a square
  // root, so position 7 gives 0.730 left and 0.683 right: no exact centre.
  int32_t panAttenuation[kGf1PanPositions];
};

// Built on first use and never changed afterwards.
const Gf1Tables& SharedGf1Tables();

// The gain (x 2^24) of a volume word (level in bits 4..15) on one side of a
// pan position's attenuation; a level at or below the attenuation is silent.
int32_t Gf1SideGain(const Gf1Tables& tables, uint16_t volumeWord, int32_t attenuation);

}  // namespace machine
