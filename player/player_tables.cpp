// The player's fixed lookup tables and the frequency table that PlayerInit
// computes; the period table is the loader's (modload/period_table.h).
#include "player/player_state.h"

// Logarithmic levels of the GF1, one per channel volume 0..64; times a master
// volume of 16 they land in bits 4..15 of the volume word unchanged.
const uint16_t volumeTable[65] = {
    0,    1750, 2503, 2701, 2741, 2781, 2944, 2964, 2981, 3000, 3017, 3034, 3052,
    3070, 3207, 3215, 3224, 3232, 3240, 3248, 3256, 3263, 3271, 3279, 3287, 3294,
    3303, 3310, 3317, 3325, 3458, 3462, 3466, 3469, 3473, 3478, 3481, 3484, 3489,
    3492, 3495, 3499, 3502, 3506, 3509, 3513, 3517, 3520, 3524, 3528, 3532, 3534,
    3538, 3543, 3545, 3549, 3552, 3556, 3558, 3563, 3565, 3570, 3573, 3577, 3580,
};

const int8_t vibratoWaveforms[3][64] = {
    // sine: the nearest integer to 64 sin(2 pi i / 64)
    {0,  6,   12,  19,  24,  30,  36,  41,  45,  49,  53,  56,  59,  61,  63,  64,
     64, 64,  63,  61,  59,  56,  53,  49,  45,  41,  36,  30,  24,  19,  12,  6,
     0,  -6,  -12, -19, -24, -30, -36, -41, -45, -49, -53, -56, -59, -61, -63, -64,
     -64, -64, -63, -61, -59, -56, -53, -49, -45, -41, -36, -30, -24, -19, -12, -6},
    // ramp: -63 + 2 i
    {-63, -61, -59, -57, -55, -53, -51, -49, -47, -45, -43, -41, -39, -37, -35, -33,
     -31, -29, -27, -25, -23, -21, -19, -17, -15, -13, -11, -9,  -7,  -5,  -3,  -1,
     1,   3,   5,   7,   9,   11,  13,  15,  17,  19,  21,  23,  25,  27,  29,  31,
     33,  35,  37,  39,  41,  43,  45,  47,  49,  51,  53,  55,  57,  59,  61,  63},
    // square
    {-64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64,
     -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64,
     64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,
     64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64},
};

uint16_t frequencyTable[kLastFrequencyPeriod + 1];

// Entry p is about 83132 / p: the Amiga's colour clock of about 3.58 MHz over
// period p gives the sample bytes a second, and the GF1 with 14 voices steps
// 1024 units per byte at 44100 output samples a second.
uint16_t FrequencyWordOfPeriod(int32_t period) { return static_cast<uint16_t>(586580935 / (period * 7056)); }

void ComputeFrequencyTable() {
  for (int32_t p = kFirstFrequencyPeriod; p <= kLastFrequencyPeriod; ++p) {
    frequencyTable[p] = FrequencyWordOfPeriod(p);
  }
}
