/*
 * Measures the level of a stretch of interleaved stereo samples: the power of one side, the power
 * within a frequency band, the gated loudness and the highest sample. The results are in decibels,
 * with full scale at 32768. Each measurement walks the frames from span.first up to LastFrame; the
 * band and loudness ones send the samples through chains of second-order filters first. The
 * filters are built afresh in each call, so no state passes between calls.
 */
#include "tests/support/sound_levels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace test {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFullScale = 32768.0;

// Keeps the last two inputs and outputs between calls of Run, so each signal needs its own
// instance, fed in sample order.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;  // normalised by a0
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double Run(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// Second-order sections of the audio EQ cookbook (R. Bristow-Johnson).
Biquad Pass(bool high, double cornerHz, double q, double rateHz) {
  const double w = 2 * kPi * cornerHz / rateHz;
  const double c = std::cos(w), alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
  Biquad f;
  const double edge = high ? (1 + c) / 2 : (1 - c) / 2;
  f.b0 = edge / a0;
  f.b1 = (high ? -2 * edge : 2 * edge) / a0;
  f.b2 = edge / a0;
  f.a1 = -2 * c / a0;
  f.a2 = (1 - alpha) / a0;
  return f;
}

// The two stages of the K-weighting, from the analogue design of BS.1770:
// a high shelf of +4 dB near 1.7 kHz and a high pass near 38 Hz, brought to
// the recording's rate by the bilinear transform.
Biquad KShelf(double rateHz) {
  const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
  // The tangent makes up for the frequency warping of the bilinear transform, so that the corner
  // lands on f0.
  const double k = std::tan(kPi * f0 / rateHz);
  const double vh = std::pow(10.0, gainDb / 20), vb = std::pow(vh, 0.4996667741545416);
  const double a0 = 1 + k / q + k * k;
  Biquad f;
  f.b0 = (vh + vb * k / q + k * k) / a0;
  f.b1 = 2 * (k * k - vh) / a0;
  f.b2 = (vh - vb * k / q + k * k) / a0;
  f.a1 = 2 * (k * k - 1) / a0;
  f.a2 = (1 - k / q + k * k) / a0;
  return f;
}

Biquad KHighPass(double rateHz) {
  const double f0 = 38.13547087602444, q = 0.5003270373238773;
  const double k = std::tan(kPi * f0 / rateHz);
  const double a0 = 1 + k / q + k * k;
  Biquad f;
  // The numerator is left undivided by a0; the offset of -0.691 in IntegratedLoudness goes with
  // this form.
  f.b0 = 1;
  f.b1 = -2;
  f.b2 = 1;
  f.a1 = 2 * (k * k - 1) / a0;
  f.a2 = (1 - k / q + k * k) / a0;
  return f;
}

// A last of 0 means up to the end of the recording; one beyond what the recording holds is cut to
// it.
size_t LastFrame(const StereoSpan& span) {
  const size_t frames = span.samples.size() / 2;
  return span.last == 0 ? frames : std::min(span.last, frames);
}

double Sample(const StereoSpan& span, size_t frame, int side) {
  return span.samples[frame * 2 + static_cast<size_t>(side)] / kFullScale;
}

// The floor of 1e-30 keeps silence finite, at -300 dB.
double Db(double power) { return 10 * std::log10(std::max(power, 1e-30)); }

}  // namespace

double SideLevelDb(const StereoSpan& span, int side) {
  const size_t last = LastFrame(span);
  double sum = 0;
  for (size_t i = span.first; i < last; ++i) sum += Sample(span, i, side) * Sample(span, i, side);
  return Db(sum / static_cast<double>(std::max<size_t>(1, last - span.first)));
}

double BandLevelDb(const StereoSpan& span, double lowHz, double highHz) {
  // A fourth-order Butterworth edge is two sections with these Qs.
  const double kQs[2] = {0.5411961001461970, 1.3065629648763766};
  Biquad filters[4];
  for (int i = 0; i < 2; ++i) {
    filters[i] = Pass(true, lowHz, kQs[i], span.rateHz);
    filters[2 + i] = Pass(false, highHz, kQs[i], span.rateHz);
  }
  const size_t last = LastFrame(span);
  double sum = 0;
  for (size_t i = span.first; i < last; ++i) {
    // Both sides are averaged before filtering, so sound in opposite phase cancels out.
    double v = (Sample(span, i, 0) + Sample(span, i, 1)) / 2;
    for (Biquad& f : filters) v = f.Run(v);
    sum += v * v;
  }
  return Db(sum / static_cast<double>(std::max<size_t>(1, last - span.first)));
}

double IntegratedLoudness(const StereoSpan& span) {
  const size_t last = LastFrame(span);
  const size_t step = span.rateHz / 10;  // blocks of 400 ms, 100 ms apart
  std::vector<double> stepPower;         // K-weighted power of each 100 ms, both sides summed
  Biquad shelf[2] = {KShelf(span.rateHz), KShelf(span.rateHz)};
  Biquad pass[2] = {KHighPass(span.rateHz), KHighPass(span.rateHz)};
  double sum = 0;
  size_t inStep = 0;
  for (size_t i = span.first; i < last; ++i) {
    for (int side = 0; side < 2; ++side) {
      const double v = pass[side].Run(shelf[side].Run(Sample(span, i, side)));
      sum += v * v;
    }
    if (++inStep == step) {
      stepPower.push_back(sum / static_cast<double>(step));
      sum = 0;
      inStep = 0;
    }
  }
  std::vector<double> blocks;
  // Four neighbouring steps make a block, so 7 steps give 4 blocks; fewer than 4 steps give none
  // and the result is -70.
  for (size_t i = 0; i + 4 <= stepPower.size(); ++i) {
    blocks.push_back((stepPower[i] + stepPower[i + 1] + stepPower[i + 2] + stepPower[i + 3]) / 4);
  }
  auto loudness = [](double power) { return -0.691 + Db(power); };
  auto gatedMean = [&](double gate) {
    double total = 0;
    size_t count = 0;
    for (double z : blocks) {
      if (loudness(z) > gate) {
        total += z;
        ++count;
      }
    }
    return count ? total / static_cast<double>(count) : 0.0;
  };
  const double ungated = gatedMean(-70);
  if (ungated <= 0) return -70;
  // The second gate lies 10 below the first mean but not under -70: a mean of -20 gives -30, one
  // of -65 gives -70.
  return loudness(gatedMean(std::max(-70.0, loudness(ungated) - 10)));
}

double SamplePeakDb(const StereoSpan& span) {
  const size_t last = LastFrame(span);
  int peak = 0;
  for (size_t i = span.first * 2; i < last * 2; ++i) peak = std::max(peak, std::abs(int{span.samples[i]}));
  // The peak counts as at least 1, so silence gives about -90.3 dB rather than minus infinity.
  return 20 * std::log10(std::max(peak, 1) / kFullScale);
}

}  // namespace test
