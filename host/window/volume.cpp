/*
 * Turns a level in decibels into a fixed-point factor when the level is set, so that scaling a
 * block of samples needs only integer work.
 */
#include "host/window/volume.h"

#include <algorithm>
#include <cmath>

namespace host {

int64_t Volume::GainOf(int levelDb) {
  return std::llround(static_cast<double>(kUnity) * std::pow(10.0, levelDb / 20.0));
}

void Volume::SetLevelDb(int levelDb) {
  muted_ = false;
  levelDb_ = std::clamp(levelDb, kLowestDb, kHighestDb);
  gain_ = GainOf(levelDb_);
}

std::string Volume::Describe() const {
  if (muted_) return "muted";
  return "volume " + std::string(levelDb_ > 0 ? "+" : "") + std::to_string(levelDb_) + " dB";
}

void Volume::Apply(int16_t* samples, size_t count) const {
  if (muted_) {
    std::fill_n(samples, count, int16_t{0});
    return;
  }
  if (gain_ == kUnity) return;
  for (size_t i = 0; i < count; ++i) {
    // Adding half of kUnity rounds to nearest: at -6 dB (gain 32846) a sample of 3 becomes 2, not
    // 1.
    const int64_t scaled = (samples[i] * gain_ + (kUnity >> 1)) >> kGainBits;
    samples[i] = static_cast<int16_t>(std::clamp<int64_t>(scaled, INT16_MIN, INT16_MAX));
  }
}

}  // namespace host
