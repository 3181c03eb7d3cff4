#include "platform/machine/gf1_voice.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace machine {

Gf1Voice PowerOnVoice() {
  Gf1Voice voice{};
  voice.control = kGf1ControlStopped | kGf1ControlStop;
  voice.rampControl = kGf1ControlStopped | kGf1ControlStop;
  voice.pan = 7;
  voice.gainLeft = 0;
  voice.gainRight = 0;
  return voice;
}

bool Gf1VoiceRunning(const Gf1Voice& voice) {
  return (voice.control & (kGf1ControlStopped | kGf1ControlStop)) == 0;
}

void Gf1UpdateGains(Gf1Voice& voice, const Gf1Tables& tables) {
  const uint32_t pan = voice.pan & (kGf1PanPositions - 1);
  voice.gainLeft = Gf1SideGain(tables, voice.volume, tables.panAttenuation[pan]);
  voice.gainRight =
      Gf1SideGain(tables, voice.volume, tables.panAttenuation[kGf1PanPositions - 1 - pan]);
}

namespace {

// The sample at a 20.9 address, linearly between the byte there and the next
// one, times 512: s0 x 512 + (s1 - s0) x fraction.
inline int32_t Interpolate(const uint8_t* memory, uint32_t address) {
  const uint32_t byte = address >> kGf1AddressFractionBits;
  const int32_t s0 = static_cast<int8_t>(memory[byte & kGf1MemoryAddressMask]);
  const int32_t s1 = static_cast<int8_t>(memory[(byte + 1) & kGf1MemoryAddressMask]);
  const int32_t fraction = static_cast<int32_t>(address & kGf1AddressFractionMask);
  return s0 * static_cast<int32_t>(kGf1AddressFractionScale) + (s1 - s0) * fraction;
}

// The most samples interpolated at once before they are added to the mix.
constexpr uint32_t kRunFrames = 256;

// Interpolate at fine addresses (20.9 with one bit more, as the voice steps)
// address, address + step, ... for n samples. Where no byte pair of the run
// wraps at the top of the address space, the pair is one 16-bit load (the
// card's memory is little-endian bytes).
void InterpolateRun(const uint8_t* memory, uint32_t address, uint32_t step, uint32_t n,
                    int32_t* values) {
  constexpr uint32_t kByteShift = kGf1AddressFractionBits + 1;
  const uint32_t lastByte = (address + (n - 1) * step) >> kByteShift;
  if (lastByte >= kGf1MemoryAddressMask) {
    for (uint32_t j = 0; j < n; ++j, address += step) values[j] = Interpolate(memory, address >> 1);
    return;
  }
  uint32_t j = 0;
#if defined(__SSE2__)
  // Four samples a step: the byte pairs loaded one by one, the arithmetic
  // in 32-bit lanes. (s1 - s0) x fraction is one 16 x 16-bit multiply-add
  // per lane, the high halves being 0.
  const __m128i fractionMask = _mm_set1_epi32(static_cast<int32_t>(kGf1AddressFractionMask));
  const __m128i lowHalf = _mm_set1_epi32(0xFFFF);
  for (; j + 4 <= n; j += 4) {
    const uint32_t a0 = address;
    const uint32_t a1 = a0 + step;
    const uint32_t a2 = a1 + step;
    const uint32_t a3 = a2 + step;
    address = a3 + step;
    uint16_t p0, p1, p2, p3;
    std::memcpy(&p0, memory + (a0 >> kByteShift), 2);
    std::memcpy(&p1, memory + (a1 >> kByteShift), 2);
    std::memcpy(&p2, memory + (a2 >> kByteShift), 2);
    std::memcpy(&p3, memory + (a3 >> kByteShift), 2);
    const __m128i pairs = _mm_set_epi32(p3, p2, p1, p0);
    const __m128i fractions = _mm_and_si128(
        _mm_set_epi32(static_cast<int32_t>(a3 >> 1), static_cast<int32_t>(a2 >> 1),
                      static_cast<int32_t>(a1 >> 1), static_cast<int32_t>(a0 >> 1)),
        fractionMask);
    const __m128i s0 = _mm_srai_epi32(_mm_slli_epi32(pairs, 24), 24);
    const __m128i s1 = _mm_srai_epi32(_mm_slli_epi32(pairs, 16), 24);
    const __m128i slope = _mm_and_si128(_mm_sub_epi32(s1, s0), lowHalf);
    const __m128i value = _mm_add_epi32(_mm_slli_epi32(s0, kGf1AddressFractionBits), _mm_madd_epi16(slope, fractions));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values + j), value);
  }
#endif
  for (; j < n; ++j, address += step) {
    uint16_t pair;
    std::memcpy(&pair, memory + (address >> kByteShift), 2);
    const int32_t s0 = static_cast<int8_t>(pair & 0xFF);
    const int32_t s1 = static_cast<int8_t>(pair >> 8);
    const int32_t fraction = static_cast<int32_t>((address >> 1) & kGf1AddressFractionMask);
    values[j] = s0 * static_cast<int32_t>(kGf1AddressFractionScale) + (s1 - s0) * fraction;
  }
}

// sum[j] += values[j] x gain, as exact 64-bit products.
void AddScaled(const int32_t* values, uint32_t n, int64_t gain, int64_t* sum) {
  uint32_t j = 0;
#if defined(__SSE2__)
  // SSE2 multiplies unsigned 32-bit lanes into 64 bits, two at a time. An
  // interpolated value is -65536 .. 65024, so value + 65536 is never
  // negative, and 65536 x gain is taken off again; a gain is 0 .. 2^24.
  constexpr int32_t kBias = 65536;
  if (gain >= 0 && gain <= INT32_MAX) {
    const __m128i bias = _mm_set1_epi32(kBias);
    const __m128i gains = _mm_set1_epi32(static_cast<int32_t>(gain));
    const __m128i biasTimesGain = _mm_set1_epi64x(int64_t{kBias} * gain);
    for (; j + 4 <= n; j += 4) {
      const __m128i v = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values + j)), bias);
      const __m128i even = _mm_sub_epi64(_mm_mul_epu32(v, gains), biasTimesGain);                      // lanes 0, 2
      const __m128i odd = _mm_sub_epi64(_mm_mul_epu32(_mm_srli_epi64(v, 32), gains), biasTimesGain);  // lanes 1, 3
      __m128i* out = reinterpret_cast<__m128i*>(sum + j);
      _mm_storeu_si128(out, _mm_add_epi64(_mm_loadu_si128(out), _mm_unpacklo_epi64(even, odd)));
      _mm_storeu_si128(out + 1, _mm_add_epi64(_mm_loadu_si128(out + 1), _mm_unpackhi_epi64(even, odd)));
    }
  }
#endif
  for (; j < n; ++j) sum[j] += values[j] * gain;
}

}  // namespace

void MixGf1Voice(Gf1Voice& voice, const uint8_t* memory, uint32_t frames, int64_t* left,
                 int64_t* right) {
  const int64_t gainLeft = voice.gainLeft;
  const int64_t gainRight = voice.gainRight;

  if (!Gf1VoiceRunning(voice)) {
    // A stopped voice holds its address and still puts out the sample there:
    // the chip does not silence it, the driver's volume write does.
    const int64_t value = Interpolate(memory, voice.position);
    if (value == 0 || (gainLeft == 0 && gainRight == 0)) return;
    for (uint32_t i = 0; i < frames; ++i) {
      left[i] += value * gainLeft;
      right[i] += value * gainRight;
    }
    return;
  }

  // Stepping is done at the frequency word's own resolution, 1/1024 byte: the
  // addresses with one bit more, the word as the step.
  const uint32_t step = voice.frequency;
  const uint32_t loopStart = voice.loopStart << 1;
  const uint32_t loopEnd = voice.loopEnd << 1;
  const bool looping = (voice.control & kGf1ControlLoop) != 0;
  uint32_t position = (voice.position << 1) | (voice.positionLowBit & 1u);
  const bool audible = gainLeft != 0 || gainRight != 0;
  int32_t values[kRunFrames];

  uint32_t i = 0;
  while (i < frames) {
    // The samples up to the one whose step reaches the end: the first k of
    // 1, 2, ... with position + k x step at or past it. Below it, no end test
    // can fire, so they play as one run.
    uint32_t run = frames - i;
    bool reachesEnd = false;
    if (position + step >= loopEnd) {
      run = 1;
      reachesEnd = true;
    } else if (step != 0) {
      const uint32_t toEnd = (loopEnd - position + step - 1) / step;
      if (toEnd <= run) {
        run = toEnd;
        reachesEnd = true;
      }
    }
    for (uint32_t done = 0; done < run;) {
      const uint32_t n = run - done < kRunFrames ? run - done : kRunFrames;
      if (audible) {
        InterpolateRun(memory, position, step, n, values);
        AddScaled(values, n, gainLeft, left + i + done);
        AddScaled(values, n, gainRight, right + i + done);
      }
      position += n * step;
      done += n;
    }
    i += run;
    if (!reachesEnd) break;
    // The end test, after each step (the chip's documentation speaks of the
    // address equal to the end; with a step above one byte it is passed, not
    // met, so reached-or-passed is the test):
    //   below the end                 plays on
    //   at or past it, loop bit set   loop start plus the overshoot (taken
    //                                 modulo the loop's length)
    //   at or past it, loop bit clear stops: control bits 0 and 1 set, the
    //                                 address held at the end
    // A loop whose end is not above its start restarts at its start at
    // every step.
    if (looping) {
      const uint32_t overshoot = position - loopEnd;
      const uint32_t length = loopEnd > loopStart ? loopEnd - loopStart : 0;
      position = loopStart + (length != 0 ? overshoot % length : 0);
    } else {
      voice.control |= kGf1ControlStopped | kGf1ControlStop;
      voice.position = voice.loopEnd;
      voice.positionLowBit = 0;
      // The rest of the block: a stopped voice at its end.
      MixGf1Voice(voice, memory, frames - i, left + i, right + i);
      return;
    }
  }
  voice.position = position >> 1;
  voice.positionLowBit = static_cast<uint8_t>(position & 1u);
}

}  // namespace machine
