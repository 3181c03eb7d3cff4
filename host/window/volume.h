// The loudness of the window's sound, set by the host's keys: steps of
// 3 dB and a mute. The host scales its own output; the emulated card never
// hears of it, so a recording of the same run is unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/core/window_settings.h"

namespace host {

class Volume {
 public:
  static constexpr int kStepDb = 3;
  static constexpr int kLowestDb = kLowestVolumeDb;
  static constexpr int kHighestDb = kHighestVolumeDb;

  Volume() = default;
  // Starts at levelDb, kept within kLowestDb..kHighestDb.
  explicit Volume(int levelDb) { SetLevelDb(levelDb); }

  void Louder() { SetLevelDb(levelDb_ + kStepDb); }
  void Softer() { SetLevelDb(levelDb_ - kStepDb); }
  void ToggleMute() { muted_ = !muted_; }

  int LevelDb() const { return levelDb_; }
  bool Muted() const { return muted_; }
  // What the overlay shows: "volume -6 dB", "muted".
  std::string Describe() const;

  // Scales interleaved samples in place, clipping at the 16-bit limits.
  void Apply(int16_t* samples, size_t count) const;

 private:
  static int64_t GainOf(int levelDb);
  // Unmutes, as any change of the level does.
  void SetLevelDb(int levelDb);

  int levelDb_ = 0;
  bool muted_ = false;
  int64_t gain_ = kUnity;  // out of kUnity
  static constexpr int kGainBits = 16;
  static constexpr int64_t kUnity = int64_t{1} << kGainBits;
};

}  // namespace host
