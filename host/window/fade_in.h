// A short rise from silence for sound that starts in the middle of a run
// (after a seek, or from --start): a cut at a loud sample is heard as a
// click, a few milliseconds of rising level are not heard at all. Only the
// live host's output is faded; recordings cut exactly.
#pragma once

#include <cstdint>

namespace host {

class FadeIn {
 public:
  // The next lengthFrames stereo frames rise from silence to full level.
  void Start(uint32_t lengthFrames) {
    lengthFrames_ = lengthFrames;
    doneFrames_ = 0;
  }
  bool Active() const { return doneFrames_ < lengthFrames_; }
  // Scales interleaved stereo in place: frame k of the fade by k / length.
  void Apply(int16_t* samples, uint32_t frames);

 private:
  uint32_t lengthFrames_ = 0;
  uint32_t doneFrames_ = 0;
};

}  // namespace host
