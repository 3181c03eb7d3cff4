// Where a render's sound goes: a WAV or FLAC file (through libsndfile, under
// a temporary name until it is whole), or WAV on standard output. The sound
// is finished before it is written: faded at its end, its clipping counted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/record/output_file.h"
#include "tools/sammalkuu_mod/mod_command_line.h"

typedef struct sf_private_tag SNDFILE;

namespace modtool {

inline constexpr uint32_t kSoundRateHz = 44100;
// The default fade: long enough to take the step out of a sounding end,
// short enough not to be heard as a fade.
inline constexpr size_t kClickFadeFrames = kSoundRateHz / 50;  // 20 ms

// Samples (left and right counted apart) at full scale, where the card's
// mixer saturated.
uint64_t CountClipped(const std::vector<int16_t>& samples);

// The default fade's length in frames: kClickFadeFrames (or the whole sound,
// when shorter) where the last frame is not silent, else 0.
size_t ClickFadeFrames(const std::vector<int16_t>& samples);

// Lowers the last frames linearly to silence: the last frame is 0.
void FadeOutEnd(std::vector<int16_t>& samples, size_t frames);

// A sound file prepared before the render, so that a path that cannot be
// written is reported before any work is done; opened (a FIFO waits for its
// reader only then) when the sound is complete.
class SoundFile {
 public:
  SoundFile() = default;
  ~SoundFile();
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;

  bool Open(const std::string& path, SoundFormat format, std::string& error);
  // Writes the whole sound, completes the file and gives it its name.
  bool WriteAll(const std::vector<int16_t>& samples, std::string& error);

 private:
  void Close();
  host::record::OutputFile file_;
  SoundFormat format_ = SoundFormat::kWav;
  SNDFILE* sound_ = nullptr;
};

// A 16-bit stereo WAV on the file descriptor (a pipe or a terminal need
// not seek: the sizes are known before the header is written).
bool WriteWavStream(int fd, const std::vector<int16_t>& samples, std::string& error);

}  // namespace modtool
