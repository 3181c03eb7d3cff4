/*
 * Turns a text of instrument definitions into 8-bit samples. DefinitionParser collects the
 * settings of one instrument in a Definition, and its 'end' line starts the checks, the synthesis,
 * the scaling to the wanted peak and the rounding to bytes. A one-shot is computed forward in
 * time, sample by sample. A looped sound is computed as one steady loop, which is then also read
 * backwards from the loop start to build the attack. Noise and dither are seeded from the
 * instrument number, so they repeat from run to run and do not depend on the other instruments.
 */
#include "tools/song_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "modload/mod_format.h"
#include "tools/tool_support.h"

namespace tools {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The theoretical limit is a share of 0.5; 0.45 puts the top at about 3763 Hz for the rate of 8363
// Hz.
constexpr double kNyquistShare = 0.45;  // harmonics stop below this share of the rate

enum class Wave { kSine, kSaw, kSquare, kTriangle, kPulse };

// The defaults give a plain sine at the fundamental. A zero in freqHz, sweepFromHz or decay means
// the setting is not in use; sweep and decay are read for one-shots only.
struct Oscillator {
  Wave wave = Wave::kSine;
  double harmonic = 1;
  double freqHz = 0;       // when given instead of a harmonic
  double level = 1;
  double detune = 0;       // whole cycles per loop (looped) or Hz (one-shot)
  double width = 0.5;      // pulse width
  double sweepFromHz = 0;  // one-shot pitch sweep start
  double sweepTime = 0.05;
  double decay = 0;        // own exponential decay, seconds (one-shot)
  double phase = 0;        // start phase, cycles
};

// Level 0 means no noise. A 'noise' line that gives no level sets it to 1.
struct Noise {
  double level = 0;
  double decay = 0;
  double colourHz = 0;  // one-pole lowpass on the noise, 0 = white
};

// Holds one instrument's settings until Finish turns them into samples. A filter frequency, drive
// or decay of 0 switches that stage off.
struct Definition {
  Instrument instrument;
  bool looped = false;
  // At 8363 samples a second the default of 32 makes a fundamental of about 261 Hz.
  double periodSamples = 32;  // samples per cycle of the fundamental at C-2
  int lengthSamples = 0;      // one-shot length
  int attackSamples = 0;      // looped: samples before the loop
  int loopSamples = 0;        // looped: loop length
  std::vector<Oscillator> oscillators;
  Noise noise;
  // The glide from lowpassHz to lowpassToHz applies to one-shots. A loop has to repeat exactly, so
  // its cutoff stays at lowpassHz.
  double lowpassHz = 0, resonance = 0, lowpassToHz = 0, lowpassTime = 0.1;
  double highpassHz = 0;
  double pluckHz = 0;
  double attack = 0.002, decay = 0, sustain = 1;
  double drive = 0;
  double peak = 0.95;
  int line = 0;
};

// One oscillator's value at a phase in cycles, band-limited below maxHarmonic.
double WaveAt(const Oscillator& osc, double phase, int maxHarmonic) {
  double angle = 2 * kPi * phase;
  // With room for the fundamental alone, every wave becomes a plain sine, without the scale
  // factors applied at the end.
  if (osc.wave == Wave::kSine || maxHarmonic < 2) return std::sin(angle);
  double sum = 0;
  for (int k = 1; k <= maxHarmonic; ++k) {
    double kd = k;
    switch (osc.wave) {
      case Wave::kSaw:
        sum += std::sin(kd * angle) / kd;
        break;
      case Wave::kSquare:
        if (k % 2) sum += std::sin(kd * angle) / kd;
        break;
      case Wave::kTriangle:
        // Odd harmonics with alternating signs: k = 1 is added, 3 subtracted, 5 added. They fall
        // with the square of k.
        if (k % 2) sum += ((k / 2) % 2 ? -1.0 : 1.0) * std::sin(kd * angle) / (kd * kd);
        break;
      // The shift by pi k w makes the pulse start at phase 0 and end at phase w. The constant term
      // of the series is left out, so the width adds no offset.
      case Wave::kPulse:
        // A pulse of width w: sum of 2 sin(pi k w)/(pi k) cos(k angle).
        sum += 2 * std::sin(kPi * kd * osc.width) / (kPi * kd) * std::cos(kd * angle - kPi * kd * osc.width);
        break;
      case Wave::kSine:
        break;
    }
  }
  // Brings the sums to comparable heights. This matters for the balance between oscillators and
  // for how hard Shape drives the sound; the final loudness is set by Finish.
  switch (osc.wave) {
    case Wave::kSaw:
      return sum * 2 / kPi * 0.9;
    case Wave::kSquare:
      return sum * 4 / kPi * 0.9;
    case Wave::kTriangle:
      return sum * 8 / (kPi * kPi);
    default:
      return sum * 1.6;
  }
}

// At least 1 comes back, so an oscillator above the limit still sounds as a sine, and a frequency
// of 0 or less is not divided by. A fundamental of 261.3 Hz gets 14 harmonics (3763 / 261.3 =
// 14.4).
int HarmonicsBelowNyquist(double freqHz) {
  if (freqHz <= 0) return 1;
  return std::max(1, static_cast<int>(kSampleRateHz * kNyquistShare / freqHz));
}

// A two-pole state-variable lowpass in its trapezoidal (zero-delay) form,
// stable for every cutoff below half the rate; resonance 0 is a gentle
// Butterworth-like slope, towards 1 it rings.
struct LowpassFilter {
  // The filter's memory from one sample to the next. Each signal needs its own filter object, run
  // over its samples in order.
  double ic1 = 0, ic2 = 0;
  double Run(double input, double cutoffHz, double resonance) {
    // The tangent grows without bound towards half the rate, so the cutoff is capped below it.
    double g = std::tan(kPi * std::min(cutoffHz, kSampleRateHz * 0.45) / kSampleRateHz);
    // k is the damping: 1.414 at resonance 0, less as the resonance rises. At 0.95 the formula
    // gives 0.071, and the floor of 0.08 takes over.
    double k = std::max(0.08, 1.414 * (1.0 - std::clamp(resonance, 0.0, 0.95)));
    double a1 = 1.0 / (1.0 + g * (g + k));
    double a2 = g * a1;
    double a3 = g * a2;
    double v3 = input - ic2;
    double v1 = a1 * ic1 + a2 * v3;
    double v2 = ic2 + a2 * ic1 + a3 * v3;
    // The memory is updated last, since both v1 and v2 are computed from the old values.
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    return v2;
  }
};

// A one-pole highpass that passes on changes and lets a constant input die away. The cutoff is a
// divisor, so callers run it only for cutoffs above 0. At 100 Hz the factor a is about 0.93.
struct HighpassFilter {
  double previousIn = 0, previousOut = 0;
  double Run(double input, double cutoffHz) {
    double rc = 1.0 / (2 * kPi * cutoffHz);
    double a = rc / (rc + 1.0 / kSampleRateHz);
    previousOut = a * (previousOut + input - previousIn);
    previousIn = input;
    return previousOut;
  }
};

// A linear congruential generator that relies on unsigned arithmetic wrapping at 32 bits. Next
// drops the low 8 bits, which are the least random in such a generator, and maps the other 24 to
// -1 up to just below 1.
struct Random {
  uint32_t state;
  double Next() {  // -1..1
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / 8388608.0 - 1.0;
  }
};

double Shape(const Definition& d, double x) {
  if (d.drive > 0) return std::tanh(d.drive * x) / std::tanh(d.drive);
  return x;
}

// Each sample passes through oscillators, noise, lowpass, highpass, envelope and drive in that
// order. As the drive comes after the envelope, loud parts are distorted more than the quiet tail.
std::vector<double> SynthesizeOneShot(const Definition& d) {
  std::vector<double> out(static_cast<size_t>(d.lengthSamples));
  std::vector<double> phases(d.oscillators.size());
  for (size_t k = 0; k < d.oscillators.size(); ++k) phases[k] = d.oscillators[k].phase;
  Random random{0x5eed0000u + static_cast<uint32_t>(d.instrument.number)};
  LowpassFilter lowpass, noiseColour;
  HighpassFilter highpass;
  double fundamental = kSampleRateHz / d.periodSamples;
  for (int i = 0; i < d.lengthSamples; ++i) {
    double t = i / kSampleRateHz;
    double value = 0;
    for (size_t k = 0; k < d.oscillators.size(); ++k) {
      const Oscillator& osc = d.oscillators[k];
      double freq = osc.freqHz > 0 ? osc.freqHz : osc.harmonic * fundamental;
      freq += osc.detune;
      // The sweep starts at sweepFromHz and approaches the oscillator's own frequency, detune
      // included. From 200 Hz down to 50 Hz with a time of 0.05 s, it has reached about 105 Hz
      // after 0.05 s.
      if (osc.sweepFromHz > 0) freq += (osc.sweepFromHz - freq) * std::exp(-t / osc.sweepTime);
      double amplitude = osc.level;
      if (osc.decay > 0) amplitude *= std::exp(-t / osc.decay);
      value += amplitude * WaveAt(osc, phases[k], HarmonicsBelowNyquist(freq));
      // The phase is summed up step by step because the frequency may change with every sample;
      // frequency times t would make it jump. Only the fraction is kept, which holds the precision
      // in long sounds.
      phases[k] += freq / kSampleRateHz;
      phases[k] -= std::floor(phases[k]);
    }
    if (d.noise.level > 0) {
      double n = random.Next();
      if (d.noise.colourHz > 0) n = noiseColour.Run(n, d.noise.colourHz, 0);
      double amplitude = d.noise.level;
      if (d.noise.decay > 0) amplitude *= std::exp(-t / d.noise.decay);
      value += amplitude * n;
    }
    if (d.lowpassHz > 0) {
      double cutoff = d.lowpassHz;
      if (d.lowpassToHz > 0) {
        cutoff = d.lowpassToHz + (d.lowpassHz - d.lowpassToHz) * std::exp(-t / d.lowpassTime);
      }
      value = lowpass.Run(value, cutoff, d.resonance);
    }
    if (d.highpassHz > 0) value = highpass.Run(value, d.highpassHz);
    double envelope = t < d.attack ? t / d.attack : 1.0;
    // The decay starts from 1 where the attack ends, so the two meet without a step. Without a
    // decay the envelope stays at 1 and sustain has no effect on a one-shot.
    if (d.decay > 0 && t >= d.attack) {
      envelope = d.sustain + (1 - d.sustain) * std::exp(-(t - d.attack) / d.decay);
    }
    // A fade over the last eighth, so a one-shot that still rings ends softly.
    int fade = std::max(64, d.lengthSamples / 8);
    // A length of 4000 fades over its last 500 samples and is at half level 250 samples before the
    // end. A sound shorter than 64 samples lies within the fade from its first sample on.
    int left = d.lengthSamples - i;
    if (left < fade) envelope *= (1 - std::cos(kPi * left / fade)) / 2;
    out[static_cast<size_t>(i)] = Shape(d, value * envelope);
  }
  return out;
}

// The loop's steady sound: whole cycles per loop, filters settled.
std::vector<double> PeriodicSound(const Definition& d, bool filtered, Random& random) {
  size_t n = static_cast<size_t>(d.loopSamples);
  std::vector<double> raw(n, 0);
  for (const Oscillator& osc : d.oscillators) {
    double perLoop = osc.freqHz > 0 ? osc.freqHz * d.loopSamples / kSampleRateHz
                                    : osc.harmonic * d.loopSamples / d.periodSamples;
    // Rounding to whole cycles makes the loop's end meet its start, at the price of a slight shift
    // in pitch: 440 Hz in a loop of 1024 samples is 53.9 cycles, becomes 54 and sounds at 441 Hz.
    // The detune is added after the rounding, so it must be whole itself to keep the loop closed.
    double cycles = std::round(perLoop) + osc.detune;
    double freqHz = cycles * kSampleRateHz / d.loopSamples;
    int harmonics = HarmonicsBelowNyquist(freqHz);
    for (size_t i = 0; i < n; ++i) {
      // The phase is computed from i directly rather than summed up, so no rounding error builds
      // up towards the seam.
      double phase = osc.phase + cycles * static_cast<double>(i) / d.loopSamples;
      raw[i] += osc.level * WaveAt(osc, phase - std::floor(phase), harmonics);
    }
  }
  if (d.noise.level > 0) {
    LowpassFilter colour;
    std::vector<double> noise(n);
    // One block of noise is drawn and reused in every pass, which makes the noise repeat with the
    // loop. The first three passes only bring the colour filter to its steady state; the fourth is
    // added to the sound.
    for (size_t i = 0; i < n; ++i) noise[i] = random.Next();
    for (int pass = 0; pass < 4; ++pass) {
      for (size_t i = 0; i < n; ++i) {
        double v = d.noise.colourHz > 0 ? colour.Run(noise[i], d.noise.colourHz, 0) : noise[i];
        if (pass == 3) raw[i] += d.noise.level * v;
      }
    }
  }
  if (!filtered) return raw;
  std::vector<double> out(n);
  LowpassFilter lowpass;
  HighpassFilter highpass;
  // The filter memory runs on from the end of one pass into the start of the next, as it would in
  // a playing loop. Each pass overwrites out, so the last one remains.
  for (int pass = 0; pass < 8; ++pass) {  // run until the filters have settled
    for (size_t i = 0; i < n; ++i) {
      double v = raw[i];
      if (d.lowpassHz > 0) v = lowpass.Run(v, d.lowpassHz, d.resonance);
      if (d.highpassHz > 0) v = highpass.Run(v, d.highpassHz);
      out[i] = v;
    }
  }
  return out;
}

std::vector<double> SynthesizeLooped(const Definition& d) {
  Random random{0x5eed0000u + static_cast<uint32_t>(d.instrument.number)};
  Random same = random;
  std::vector<double> steady = PeriodicSound(d, true, random);
  std::vector<double> bright = d.pluckHz > 0 ? PeriodicSound(d, false, same) : steady;
  if (d.pluckHz > 0) {
    // The attack's open filter: the raw sound through a lowpass at the pluck cutoff.
    Definition open = d;
    // Only the cutoff differs from the steady sound; resonance and highpass stay the same.
    open.lowpassHz = d.pluckHz;
    // The same seed gives the same noise as in the steady sound, so the attack blends two
    // filterings of one signal and not two unrelated noises.
    Random again{0x5eed0000u + static_cast<uint32_t>(d.instrument.number)};
    bright = PeriodicSound(open, true, again);
  }
  size_t loop = static_cast<size_t>(d.loopSamples);
  size_t total = static_cast<size_t>(d.attackSamples) + loop;
  std::vector<double> out(total);
  double attackEnd = d.attackSamples / kSampleRateHz;
  for (size_t i = 0; i < total; ++i) {
    // Phase-aligned with the loop: sample i sounds like loop sample (i - attack) mod loop.
    long offset = static_cast<long>(i) - d.attackSamples;
    // The remainder of a negative number is negative in C++, hence the second step. With an attack
    // of 100 and a loop of 64, i = 0 gives -100, then -36, then 28; from there 36 samples and one
    // whole loop lead to loop sample 0 at i = 100.
    size_t at = static_cast<size_t>(((offset % static_cast<long>(loop)) + static_cast<long>(loop)) %
                                    static_cast<long>(loop));
    double t = static_cast<double>(i) / kSampleRateHz;
    double v = steady[at];
    double envelope = d.sustain;
    if (i < static_cast<size_t>(d.attackSamples)) {
      // Without attack samples attackEnd is 0, but then this branch is not entered and nothing is
      // divided by it.
      double f = t / attackEnd;  // 0..1 across the attack
      double smooth = f * f * (3 - 2 * f);
      v = bright[at] + (steady[at] - bright[at]) * smooth;
      double rise = t < d.attack ? t / d.attack : 1.0;
      double fall = d.decay > 0 ? std::exp(-std::max(0.0, t - d.attack) / d.decay) : 0.0;
      // Decays from 1 towards the sustain level and meets it exactly at the loop.
      double tail = fall * (1 - smooth);
      // As smooth reaches 1 at the loop, the envelope arrives at the sustain level held there,
      // provided the rise is over by then: the default attack of 0.002 s takes about 17 samples.
      // Without a decay time the fall follows the blend itself, so halfway through, a sustain of
      // 0.5 gives 0.75.
      envelope = rise * (d.sustain + (1 - d.sustain) * (d.decay > 0 ? tail : 1 - smooth));
    }
    out[i] = Shape(d, v * envelope);
  }
  return out;
}

// Reads blocks from 'instrument' to 'end'. current is set exactly while a block is open, and
// settings are refused outside one.
class DefinitionParser {
 public:
  explicit DefinitionParser(std::string path) : path_(std::move(path)) {}

  std::vector<Definition> Parse() {
    std::vector<std::string> lines = SplitLines(ReadTextFile(path_));
    std::vector<Definition> definitions;
    Definition* current = nullptr;
    for (size_t i = 0; i < lines.size(); ++i) {
      line_ = static_cast<int>(i + 1);
      std::vector<std::string> t = Tokenize(lines[i]);
      if (t.empty()) continue;
      if (t[0] == "instrument") {
        if (current) Error("'instrument' before the previous one's 'end'");
        if (t.size() != 3) Error("'instrument NUMBER NAME'");
        definitions.emplace_back();
        // Growing the vector may move its elements, but that cannot leave this pointer dangling: a
        // new instrument is refused until 'end' has cleared it.
        current = &definitions.back();
        // Kept for the message about a number defined twice, which comes after parsing, when line_
        // no longer fits.
        current->line = line_;
        current->instrument.number = Integer(t[1], 1, kModInstruments31);
        current->instrument.name = t[2];
        if (t[2].size() > kModInstrumentNameBytes) Error("an instrument name has at most 22 characters");
        continue;
      }
      if (!current) Error("'" + t[0] + "' outside an instrument");
      if (t[0] == "end") {
        // Synthesis runs here, so errors found by Finish carry the line number of 'end'.
        Finish(*current);
        current = nullptr;
      } else {
        Field(*current, t);
      }
    }
    if (current) Error("the last instrument has no 'end'");
    return definitions;
  }

 private:
  [[noreturn]] void Error(const std::string& message) const {
    Fail(path_ + ":" + std::to_string(line_) + ": " + message);
  }

  double Number(const std::string& token) const {
    char* end = nullptr;
    double value = std::strtod(token.c_str(), &end);
    if (end == token.c_str() || *end != '\0') Error("'" + token + "' is not a number");
    return value;
  }

  // Goes through Number, so "64.0" and "1e3" count as whole numbers too.
  int Integer(const std::string& token, int low, int high) const {
    double value = Number(token);
    if (value != std::floor(value) || value < low || value > high) {
      Error("'" + token + "' is not a whole number in " + std::to_string(low) + ".." +
            std::to_string(high));
    }
    return static_cast<int>(value);
  }

  // "key value key value ..." after the first token.
  std::map<std::string, std::vector<double>> Pairs(const std::vector<std::string>& t, size_t from,
                                                   const std::map<std::string, size_t>& arity) const {
    // Settings may come in any order, and a repeated one keeps its last values. The arity says how
    // many values follow a name: 'sweep 200 0.05' takes two, so the index moves on by three.
    std::map<std::string, std::vector<double>> values;
    for (size_t i = from; i < t.size();) {
      auto it = arity.find(t[i]);
      if (it == arity.end()) Error("'" + t[0] + "' has no setting '" + t[i] + "'");
      std::vector<double> args;
      for (size_t k = 0; k < it->second; ++k) {
        if (i + 1 + k >= t.size()) Error("'" + t[i] + "' needs " + std::to_string(it->second) + " values");
        args.push_back(Number(t[i + 1 + k]));
      }
      values[t[i]] = args;
      i += 1 + it->second;
    }
    return values;
  }

  // A setting given again replaces the earlier one, except that each 'osc' line adds an
  // oscillator. A new setting of a line with pairs has to be both listed in its call of Pairs and
  // read after it.
  void Field(Definition& d, const std::vector<std::string>& t) {
    const std::string& key = t[0];
    auto single = [&]() {
      if (t.size() != 2) Error("'" + key + "' takes one value");
      return Number(t[1]);
    };
    if (key == "volume") {
      d.instrument.volume = static_cast<uint8_t>(Integer(t.size() == 2 ? t[1] : "", 0, kModMaxVolume));
    } else if (key == "finetune") {
      d.instrument.finetune = static_cast<uint8_t>(Integer(t.size() == 2 ? t[1] : "", 0, 15));
    } else if (key == "length") {
      d.lengthSamples = Integer(t.size() == 2 ? t[1] : "", 16, 65000);
    } else if (key == "period") {
      d.periodSamples = single();
    } else if (key == "attack") {
      d.attackSamples = Integer(t.size() == 2 ? t[1] : "", 0, 65000);
    } else if (key == "loop") {
      d.loopSamples = Integer(t.size() == 2 ? t[1] : "", 4, 65000);
      // This alone decides that Finish builds a looped sound.
      d.looped = true;
    } else if (key == "osc") {
      if (t.size() < 2) Error("'osc WAVE ...'");
      static const std::map<std::string, Wave> kWaves = {{"sine", Wave::kSine},
                                                         {"saw", Wave::kSaw},
                                                         {"square", Wave::kSquare},
                                                         {"triangle", Wave::kTriangle},
                                                         {"pulse", Wave::kPulse}};
      auto wave = kWaves.find(t[1]);
      if (wave == kWaves.end()) Error("unknown wave '" + t[1] + "'");
      Oscillator osc;
      osc.wave = wave->second;
      auto v = Pairs(t, 2, {{"harmonic", 1}, {"freq", 1}, {"level", 1}, {"detune", 1}, {"width", 1},
                            {"sweep", 2}, {"decay", 1}, {"phase", 1}});
      if (v.count("harmonic")) osc.harmonic = v["harmonic"][0];
      if (v.count("freq")) osc.freqHz = v["freq"][0];
      if (v.count("level")) osc.level = v["level"][0];
      if (v.count("detune")) osc.detune = v["detune"][0];
      if (v.count("width")) osc.width = v["width"][0];
      if (v.count("sweep")) {
        osc.sweepFromHz = v["sweep"][0];
        // The time is a divisor in the synthesis, so it is kept above 0; the lowpass time and the
        // attack get the same floor.
        osc.sweepTime = std::max(1e-4, v["sweep"][1]);
      }
      if (v.count("decay")) osc.decay = v["decay"][0];
      if (v.count("phase")) osc.phase = v["phase"][0];
      d.oscillators.push_back(osc);
    } else if (key == "noise") {
      auto v = Pairs(t, 1, {{"level", 1}, {"decay", 1}, {"colour", 1}});
      d.noise.level = v.count("level") ? v["level"][0] : 1;
      if (v.count("decay")) d.noise.decay = v["decay"][0];
      if (v.count("colour")) d.noise.colourHz = v["colour"][0];
    } else if (key == "lowpass") {
      if (t.size() < 2) Error("'lowpass HZ ...'");
      d.lowpassHz = Number(t[1]);
      auto v = Pairs(t, 2, {{"resonance", 1}, {"to", 1}, {"time", 1}});
      if (v.count("resonance")) d.resonance = v["resonance"][0];
      if (v.count("to")) d.lowpassToHz = v["to"][0];
      if (v.count("time")) d.lowpassTime = std::max(1e-4, v["time"][0]);
    } else if (key == "highpass") {
      d.highpassHz = single();
    } else if (key == "pluck") {
      d.pluckHz = single();
    } else if (key == "envelope") {
      auto v = Pairs(t, 1, {{"attack", 1}, {"decay", 1}, {"sustain", 1}});
      if (v.count("attack")) d.attack = std::max(1e-4, v["attack"][0]);
      if (v.count("decay")) d.decay = v["decay"][0];
      if (v.count("sustain")) d.sustain = std::clamp(v["sustain"][0], 0.0, 1.0);
    } else if (key == "drive") {
      d.drive = single();
    } else if (key == "peak") {
      d.peak = std::clamp(single(), 0.01, 1.0);
    } else {
      Error("unknown setting '" + key + "'");
    }
  }

  // Checks that concern several settings wait until here, because the lines of a block may come in
  // any order.
  void Finish(Definition& d) {
    if (d.oscillators.empty() && d.noise.level <= 0) Error("the instrument makes no sound");
    std::vector<double> sound;
    if (d.looped) {
      if (d.lengthSamples) Error("a looped instrument takes 'attack' and 'loop', not 'length'");
      // A MOD file counts sample lengths and loop points in words of two bytes, so odd counts
      // could not be stored.
      if (d.attackSamples % 2 || d.loopSamples % 2) Error("attack and loop are even sample counts");
      if (d.pluckHz > 0 && d.lowpassHz <= 0) Error("'pluck' opens a 'lowpass'; give one");
      sound = SynthesizeLooped(d);
    } else {
      if (!d.lengthSamples) Error("a one-shot instrument needs a 'length'");
      if (d.lengthSamples % 2) Error("the length is an even sample count");
      sound = SynthesizeOneShot(d);
    }
    double peak = 0;
    for (double v : sound) peak = std::max(peak, std::fabs(v));
    // The peak is the divisor in the scaling below.
    if (peak <= 0) Error("the instrument is silent");
    Instrument& instrument = d.instrument;
    // Two silent bytes go in front. WriteModule gives a sample without a loop a loop of its first
    // word, so a player that keeps repeating that word repeats silence.
    instrument.data.assign(2, 0);
    // Rounded with a small triangular dither so quiet tails keep their shape.
    Random random{0xd1770000u + static_cast<uint32_t>(instrument.number)};
    for (double v : sound) {
      // The loudest value lands at peak * 127, about 121 for the default of 0.95. The two random
      // numbers together shift a value by at most half a step before it is rounded.
      double scaled = v / peak * d.peak * 127.0 + (random.Next() + random.Next()) * 0.25;
      instrument.data.push_back(static_cast<int8_t>(std::clamp(std::round(scaled), -127.0, 127.0)));
    }
    if (d.looped) {
      // The loop start counts the two leading bytes. An attack of 100 and a loop of 64 give 166
      // bytes with the loop from 102 to the end.
      instrument.loopStart = 2 + static_cast<uint32_t>(d.attackSamples);
      instrument.loopLength = static_cast<uint32_t>(d.loopSamples);
    }
    // Attack and loop may each be up to 65000, so their sum is limited here.
    if (instrument.data.size() > 65534) Error("the sample is longer than 65534 bytes");
  }

  std::string path_;
  int line_ = 0;
};

}  // namespace

std::vector<Instrument> SynthesizeInstruments(const std::string& path) {
  std::vector<Instrument> instruments;
  // Indexed by instrument number, 1 to 31; entry 0 stays unused.
  std::vector<bool> seen(32, false);
  for (Definition& d : DefinitionParser(path).Parse()) {
    if (seen[static_cast<size_t>(d.instrument.number)]) {
      Fail(path + ":" + std::to_string(d.line) + ": instrument " +
           std::to_string(d.instrument.number) + " is defined twice");
    }
    seen[static_cast<size_t>(d.instrument.number)] = true;
    instruments.push_back(std::move(d.instrument));
  }
  // The file may define the instruments in any order; callers get them by rising number.
  std::sort(instruments.begin(), instruments.end(),
            [](const Instrument& a, const Instrument& b) { return a.number < b.number; });
  return instruments;
}

}  // namespace tools
