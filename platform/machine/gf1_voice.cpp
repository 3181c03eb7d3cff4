#include "platform/machine/gf1_voice.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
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

// Voices step at fine addresses: 20.9 with one bit more, as the frequency
// word counts.
constexpr uint32_t kFineByteShift = kGf1AddressFractionBits + 1;

// Mixes n samples at fine addresses address, address + step, ... whose byte
// pairs do not wrap at the top of the address space, so that a pair is the
// bytes at one index and the next (card memory is little-endian bytes).
using RunMixer = void (*)(const uint8_t* memory, uint32_t address, uint32_t step, uint32_t n,
                          double gainLeft, double gainRight, double* left, double* right);

// Inlined into the vector loops for their last samples, so that no code of
// another instruction encoding runs between (the switch costs more than a
// run of samples).
[[gnu::always_inline]] inline void MixRunPlainSteps(const uint8_t* memory, uint32_t address, uint32_t step,
                                                    uint32_t n, double gainLeft, double gainRight, double* left,
                                                    double* right) {
  for (uint32_t j = 0; j < n; ++j, address += step) {
    const uint8_t* pair = memory + (address >> kFineByteShift);
    const int32_t s0 = static_cast<int8_t>(pair[0]);
    const int32_t s1 = static_cast<int8_t>(pair[1]);
    const int32_t fraction = static_cast<int32_t>((address >> 1) & kGf1AddressFractionMask);
    const double value = s0 * static_cast<int32_t>(kGf1AddressFractionScale) + (s1 - s0) * fraction;
    left[j] += value * gainLeft;
    right[j] += value * gainRight;
  }
}

void MixRunPlain(const uint8_t* memory, uint32_t address, uint32_t step, uint32_t n, double gainLeft,
                 double gainRight, double* left, double* right) {
  MixRunPlainSteps(memory, address, step, n, gainLeft, gainRight, left, right);
}

#if defined(__SSE2__)
inline int LoadPair(const uint8_t* memory, uint32_t address) {
  uint16_t pair;
  std::memcpy(&pair, memory + (address >> kFineByteShift), 2);
  return pair;
}

// _mm_insert_epi16 (pinsrw) for a byte pair, which fits the 16-bit lane.
// The intrinsic's unoptimised form is a macro that narrows its int argument
// in the caller's code, which -Wconversion refuses in a Debug build; the
// builtin behind it takes the lane's own type, and optimised builds get the
// same instructions as from the intrinsic.
template <int lane>
inline __m128i InsertPair(__m128i v, int pair) {
  return reinterpret_cast<__m128i>(
      __builtin_ia32_vec_set_v8hi(reinterpret_cast<__v8hi>(v), static_cast<short>(pair), lane));
}

// Four samples a step: the byte pairs put into the low halves of four 32-bit
// lanes, the arithmetic in those lanes. (s1 - s0) x fraction is one 16 x
// 16-bit multiply-add per lane, the high halves being 0.
inline __m128i FourValues(const uint8_t* memory, uint32_t address, uint32_t step, __m128i fine) {
  const uint32_t a1 = address + step;
  const uint32_t a2 = a1 + step;
  const uint32_t a3 = a2 + step;
  __m128i pairs = _mm_cvtsi32_si128(LoadPair(memory, address));
  pairs = InsertPair<2>(pairs, LoadPair(memory, a1));
  pairs = InsertPair<4>(pairs, LoadPair(memory, a2));
  pairs = InsertPair<6>(pairs, LoadPair(memory, a3));
  const __m128i fractions =
      _mm_and_si128(_mm_srli_epi32(fine, 1), _mm_set1_epi32(static_cast<int32_t>(kGf1AddressFractionMask)));
  const __m128i s0 = _mm_srai_epi32(_mm_slli_epi32(pairs, 24), 24);
  const __m128i s1 = _mm_srai_epi32(_mm_slli_epi32(pairs, 16), 24);
  const __m128i slope = _mm_and_si128(_mm_sub_epi32(s1, s0), _mm_set1_epi32(0xFFFF));
  return _mm_add_epi32(_mm_slli_epi32(s0, kGf1AddressFractionBits), _mm_madd_epi16(slope, fractions));
}

inline __m128i FineAddresses(uint32_t address, uint32_t step) {
  return _mm_set_epi32(static_cast<int32_t>(address + 3 * step), static_cast<int32_t>(address + 2 * step),
                       static_cast<int32_t>(address + step), static_cast<int32_t>(address));
}

void MixRunSse2(const uint8_t* memory, uint32_t address, uint32_t step, uint32_t n, double gainLeft,
                double gainRight, double* left, double* right) {
  const __m128d gainsLeft = _mm_set1_pd(gainLeft);
  const __m128d gainsRight = _mm_set1_pd(gainRight);
  const __m128i fourSteps = _mm_set1_epi32(static_cast<int32_t>(4 * step));
  __m128i fine = FineAddresses(address, step);
  uint32_t j = 0;
  for (; j + 4 <= n; j += 4, address += 4 * step) {
    const __m128i values = FourValues(memory, address, step, fine);
    fine = _mm_add_epi32(fine, fourSteps);
    const __m128d low = _mm_cvtepi32_pd(values);
    const __m128d high = _mm_cvtepi32_pd(_mm_shuffle_epi32(values, _MM_SHUFFLE(3, 2, 3, 2)));
    _mm_storeu_pd(left + j, _mm_add_pd(_mm_loadu_pd(left + j), _mm_mul_pd(low, gainsLeft)));
    _mm_storeu_pd(left + j + 2, _mm_add_pd(_mm_loadu_pd(left + j + 2), _mm_mul_pd(high, gainsLeft)));
    _mm_storeu_pd(right + j, _mm_add_pd(_mm_loadu_pd(right + j), _mm_mul_pd(low, gainsRight)));
    _mm_storeu_pd(right + j + 2, _mm_add_pd(_mm_loadu_pd(right + j + 2), _mm_mul_pd(high, gainsRight)));
  }
  MixRunPlainSteps(memory, address, step, n - j, gainLeft, gainRight, left + j, right + j);
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define SAMMALKUU_GF1_AVX2 1
// Eight samples a step. The eight byte pairs, loaded one by one (the
// processor's gather is slower), widen to sixteen signed 16-bit lanes s0, s1,
// s0, s1, ..., so that one multiply-add per sample with the weights
// 512 - fraction and fraction gives s0 x 512 + (s1 - s0) x fraction. The
// sums are four wide with fused multiply-adds, exact as every product and
// sum is an integer below 2^53.
__attribute__((target("avx2,fma"))) void MixRunAvx2(const uint8_t* memory, uint32_t address, uint32_t step,
                                                   uint32_t n, double gainLeft, double gainRight, double* left,
                                                   double* right) {
  const __m256d gainsLeft = _mm256_set1_pd(gainLeft);
  const __m256d gainsRight = _mm256_set1_pd(gainRight);
  const __m256i eightSteps = _mm256_set1_epi32(static_cast<int32_t>(8 * step));
  const __m256i fractionMask = _mm256_set1_epi32(static_cast<int32_t>(kGf1AddressFractionMask));
  const __m256i whole = _mm256_set1_epi32(static_cast<int32_t>(kGf1AddressFractionScale));
  __m256i fine = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(address)),
                                  _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                                     _mm256_set1_epi32(static_cast<int32_t>(step))));
  uint32_t j = 0;
  for (; j + 8 <= n; j += 8, address += 8 * step) {
    __m128i low = _mm_cvtsi32_si128(LoadPair(memory, address));
    __m128i high = _mm_cvtsi32_si128(LoadPair(memory, address + 4 * step));
    low = InsertPair<1>(low, LoadPair(memory, address + step));
    high = InsertPair<1>(high, LoadPair(memory, address + 5 * step));
    low = InsertPair<2>(low, LoadPair(memory, address + 2 * step));
    high = InsertPair<2>(high, LoadPair(memory, address + 6 * step));
    low = InsertPair<3>(low, LoadPair(memory, address + 3 * step));
    high = InsertPair<3>(high, LoadPair(memory, address + 7 * step));
    const __m256i samples = _mm256_cvtepi8_epi16(_mm_unpacklo_epi64(low, high));
    const __m256i fractions = _mm256_and_si256(_mm256_srli_epi32(fine, 1), fractionMask);
    fine = _mm256_add_epi32(fine, eightSteps);
    const __m256i weights = _mm256_or_si256(_mm256_slli_epi32(fractions, 16), _mm256_sub_epi32(whole, fractions));
    const __m256i values = _mm256_madd_epi16(samples, weights);
    const __m256d first = _mm256_cvtepi32_pd(_mm256_castsi256_si128(values));
    const __m256d second = _mm256_cvtepi32_pd(_mm256_extracti128_si256(values, 1));
    _mm256_storeu_pd(left + j, _mm256_fmadd_pd(first, gainsLeft, _mm256_loadu_pd(left + j)));
    _mm256_storeu_pd(left + j + 4, _mm256_fmadd_pd(second, gainsLeft, _mm256_loadu_pd(left + j + 4)));
    _mm256_storeu_pd(right + j, _mm256_fmadd_pd(first, gainsRight, _mm256_loadu_pd(right + j)));
    _mm256_storeu_pd(right + j + 4, _mm256_fmadd_pd(second, gainsRight, _mm256_loadu_pd(right + j + 4)));
  }
  MixRunPlainSteps(memory, address, step, n - j, gainLeft, gainRight, left + j, right + j);
}
#endif

RunMixer MixerFor(Gf1MixCode code) {
  switch (code) {
#if defined(SAMMALKUU_GF1_AVX2)
    case Gf1MixCode::kAvx2:
      return MixRunAvx2;
#endif
#if defined(__SSE2__)
    case Gf1MixCode::kSse2:
      return MixRunSse2;
#endif
    default:
      return MixRunPlain;
  }
}

RunMixer runMixer = MixerFor(BestGf1MixCode());

// The run at the top of the address space, where a pair wraps to byte 0.
void MixRunWrapping(const uint8_t* memory, uint32_t address, uint32_t step, uint32_t n, double gainLeft,
                    double gainRight, double* left, double* right) {
  for (uint32_t j = 0; j < n; ++j, address += step) {
    const double value = Interpolate(memory, address >> 1);
    left[j] += value * gainLeft;
    right[j] += value * gainRight;
  }
}

void MixRun(const uint8_t* memory, uint32_t address, uint32_t step, uint32_t n, double gainLeft,
            double gainRight, double* left, double* right) {
  const uint32_t lastByte = (address + (n - 1) * step) >> kFineByteShift;
  const RunMixer mixer = lastByte >= kGf1MemoryAddressMask ? MixRunWrapping : runMixer;
  mixer(memory, address, step, n, gainLeft, gainRight, left, right);
}

// The samples of a looping voice on the loop's last byte (tailByte), which
// interpolate toward the byte at the loop's start rather than the byte
// behind them; the others of the run as any run.
void MixLoopRun(const uint8_t* memory, uint32_t address, uint32_t step, uint32_t n, uint32_t tailByte,
                uint32_t loopStartByte, double gainLeft, double gainRight, double* left, double* right) {
  const uint32_t tailFine = tailByte << kFineByteShift;
  uint32_t head = n;
  if (address >= tailFine) {
    head = 0;
  } else if (step != 0) {
    head = std::min(n, (tailFine - address + step - 1) / step);
  }
  if (head > 0) MixRun(memory, address, step, head, gainLeft, gainRight, left, right);
  const int32_t next = static_cast<int8_t>(memory[loopStartByte & kGf1MemoryAddressMask]);
  address += head * step;
  for (uint32_t j = head; j < n; ++j, address += step) {
    const uint32_t byte = address >> kFineByteShift;
    const int32_t s0 = static_cast<int8_t>(memory[byte & kGf1MemoryAddressMask]);
    const int32_t s1 = byte == tailByte ? next : static_cast<int8_t>(memory[(byte + 1) & kGf1MemoryAddressMask]);
    const int32_t fraction = static_cast<int32_t>((address >> 1) & kGf1AddressFractionMask);
    const double value = s0 * static_cast<int32_t>(kGf1AddressFractionScale) + (s1 - s0) * fraction;
    left[j] += value * gainLeft;
    right[j] += value * gainRight;
  }
}

}  // namespace

bool Gf1MixCodeAvailable(Gf1MixCode code) {
#if defined(__SSE2__)
  constexpr bool kSse2Built = true;
#else
  constexpr bool kSse2Built = false;
#endif
  switch (code) {
    case Gf1MixCode::kPlain:
      return true;
    case Gf1MixCode::kSse2:
      return kSse2Built;
    case Gf1MixCode::kAvx2:
#if defined(SAMMALKUU_GF1_AVX2)
      __builtin_cpu_init();  // this may run in a static initializer
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
      return false;
#endif
  }
  return false;
}

Gf1MixCode BestGf1MixCode() {
  if (Gf1MixCodeAvailable(Gf1MixCode::kAvx2)) return Gf1MixCode::kAvx2;
  if (Gf1MixCodeAvailable(Gf1MixCode::kSse2)) return Gf1MixCode::kSse2;
  return Gf1MixCode::kPlain;
}

void UseGf1MixCode(Gf1MixCode code) { runMixer = MixerFor(code); }

void MixGf1Voice(Gf1Voice& voice, const uint8_t* memory, uint32_t frames, Gf1Mix* left,
                 Gf1Mix* right) {
  const double gainLeft = voice.gainLeft;
  const double gainRight = voice.gainRight;
  const bool heard = left != nullptr && (voice.gainLeft != 0 || voice.gainRight != 0);

  if (!Gf1VoiceRunning(voice)) {
    // A stopped voice holds its address and still puts out the sample there:
    // the chip does not silence it, the driver's volume write does.
    const int32_t value = Interpolate(memory, voice.position);
    if (value == 0 || !heard) return;
    const double valueLeft = value * gainLeft;
    const double valueRight = value * gainRight;
    for (uint32_t i = 0; i < frames; ++i) {
      left[i] += valueLeft;
      right[i] += valueRight;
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
  // The loop's last byte: the one below the end address, or the one it
  // lies in when it has a fraction.
  const uint32_t tailByte = ((voice.loopEnd + kGf1AddressFractionMask) >> kGf1AddressFractionBits) - 1;
  const uint32_t loopStartByte = voice.loopStart >> kGf1AddressFractionBits;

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
    if (heard && looping) {
      MixLoopRun(memory, position, step, run, tailByte, loopStartByte, gainLeft, gainRight, left + i, right + i);
    } else if (heard) {
      MixRun(memory, position, step, run, gainLeft, gainRight, left + i, right + i);
    }
    position += run * step;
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
      MixGf1Voice(voice, memory, frames - i, left != nullptr ? left + i : nullptr,
                  right != nullptr ? right + i : nullptr);
      return;
    }
  }
  voice.position = position >> 1;
  voice.positionLowBit = static_cast<uint8_t>(position & 1u);
}

}  // namespace machine
