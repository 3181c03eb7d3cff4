// Levels of a stereo recording as a mixing engineer reads them: the power
// of each side, the energy in a band of frequencies, and the integrated
// loudness of ITU-R BS.1770 (K-weighting, 400 ms blocks, the absolute gate at
// -70 LUFS and the relative gate 10 LU below).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace test {

// Interleaved left, right samples: frames [first, last) of them.
struct StereoSpan {
  const std::vector<int16_t>& samples;
  uint32_t rateHz;
  size_t first = 0;
  size_t last = 0;  // 0: to the end
};

// Mean square of each side relative to full scale, in dB.
double SideLevelDb(const StereoSpan& span, int side);

// Mean square of the mid signal (left + right) / 2 between lowHz and highHz
// (fourth-order Butterworth edges), in dB relative to full scale.
double BandLevelDb(const StereoSpan& span, double lowHz, double highHz);

// Integrated loudness in LUFS; -70 or below where nothing passes the gates.
double IntegratedLoudness(const StereoSpan& span);

// The largest magnitude of any sample, in dB relative to full scale.
double SamplePeakDb(const StereoSpan& span);

}  // namespace test
