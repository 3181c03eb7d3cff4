// The instruments of the song, synthesized from readable definitions
// (assets/song/instruments.txt) into 8-bit signed samples.
//
// A definition lists oscillators (band-limited sine, saw, square, triangle,
// pulse built from harmonics, or noise), an amplitude envelope, filters and
// a drive. A looped instrument is built so that everything inside its loop
// repeats exactly: its oscillators run a whole number of cycles per loop,
// its filters are run to their steady state, and the attack in front of the
// loop fades into the looped sound, so the loop plays without a seam.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

inline constexpr double kSampleRateHz = 8363.0;  // the rate at which note C-2 plays a sample

struct Instrument {
  int number = 0;  // 1..31
  std::string name;
  uint8_t volume = 64;
  uint8_t finetune = 0;
  std::vector<int8_t> data;   // the sample, two leading zero bytes included
  uint32_t loopStart = 0;     // bytes, even
  uint32_t loopLength = 0;    // bytes, even; 0 when the sample does not loop
};

// Parses and synthesizes every instrument of the file.
std::vector<Instrument> SynthesizeInstruments(const std::string& path);

}  // namespace tools
