/*
 * Multiplies samples by a ramp whose position carries over between calls, so a fade may span
 * several blocks; samples past its end stay untouched.
 */
#include "host/window/fade_in.h"

#include <cstddef>

namespace host {

void FadeIn::Apply(int16_t* samples, uint32_t frames) {
  for (uint32_t i = 0; i < frames && Active(); ++i, ++doneFrames_) {
    for (int channel = 0; channel < 2; ++channel) {
      int16_t& sample = samples[2 * size_t{i} + static_cast<size_t>(channel)];
      // At length 220, frame 0 becomes silent and frame 110 half.
      sample = static_cast<int16_t>(int32_t{sample} * static_cast<int32_t>(doneFrames_) /
                                    static_cast<int32_t>(lengthFrames_));
    }
  }
}

}  // namespace host
