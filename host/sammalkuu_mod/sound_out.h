// Where a render's sound goes as it is made: a WAV file (the recorder's own
// writer), a FLAC file (flac_encoder.h), or WAV on standard output. Only the
// end that the fade may still change is held back, so the memory a render
// needs does not grow with the song; the clipped samples are counted on the
// way. A file is written under a temporary name until it is whole.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/sammalkuu_mod/mod_command_line.h"

namespace modtool {

inline constexpr uint32_t kSoundRateHz = 44100;
// The default fade: long enough to take the step out of a sounding end,
// short enough not to be heard as a fade.
inline constexpr size_t kClickFadeFrames = kSoundRateHz / 50;  // 20 ms

// The default fade's length in frames: kClickFadeFrames (or the whole sound,
// when shorter) where the last frame is not silent, else 0. samples: the
// sound's end, at least kClickFadeFrames long unless it is the whole sound.
size_t ClickFadeFrames(const std::vector<int16_t>& samples);

// Lowers the last frames linearly to silence: the last frame is 0.
void FadeOutEnd(std::vector<int16_t>& samples, size_t frames);

class SoundDestination;

class SoundOut {
 public:
  // fadeFrames: the fade that --fade-out asks for; none: the default fade.
  explicit SoundOut(std::optional<size_t> fadeFrames);
  ~SoundOut();
  SoundOut(const SoundOut&) = delete;
  SoundOut& operator=(const SoundOut&) = delete;

  // The file at path in that format, or WAV on the descriptor stdoutFd when
  // path is empty. Made ready before any work is done: a path that cannot
  // be written is reported here, as one line.
  bool Open(const std::string& path, SoundFormat format, int stdoutFd, std::string& error);
  // Interleaved left, right pairs. After a failure nothing more is written.
  void Add(const int16_t* samples, size_t frames);
  bool Failed() const { return !error_.empty(); }
  // Fades the end, writes it and completes the output; false with the first
  // failure's one line. A file that failed is removed.
  bool Finish(std::string& error);

  // Samples (left and right counted apart) at full scale, where the card's
  // mixer saturated, before the fade.
  uint64_t Clipped() const { return clipped_; }

 private:
  void WriteOut(const int16_t* samples, size_t frames);

  std::optional<size_t> fadeFrames_;
  size_t holdFrames_;   // the longest end the fade can change
  size_t chunkFrames_;  // written at once, once this much more is held
  std::vector<int16_t> held_;
  std::unique_ptr<SoundDestination> destination_;
  uint64_t clipped_ = 0;
  std::string error_;
};

}  // namespace modtool
