#include "platform/machine/memory_copy.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace machine {
namespace {

using CopyCode = void (*)(uint8_t* target, const uint8_t* source, uint32_t bytes);

void CopyAll(uint8_t* target, const uint8_t* source, uint32_t bytes) { std::memcpy(target, source, bytes); }

#if defined(__x86_64__) && defined(__GNUC__)
constexpr uint32_t kLineBytes = 64;

// The mask of the bytes of a line of source that the line of target holds
// too; all ones when the whole line is alike.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) int SameBytes(const __m256i* target,
                                                                             __m256i low, __m256i high) {
  return _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(low, _mm256_load_si256(target)),
                                               _mm256_cmpeq_epi8(high, _mm256_load_si256(target + 1))));
}

// The lines are the target's cache lines; the bytes before its first line
// boundary and after its last whole line are copied as they are. Two lines a
// step, each stored on its own: the loads of the second need not wait for the
// branch of the first.
__attribute__((target("avx2"))) void CopyChangedLinesAvx2(uint8_t* target, const uint8_t* source,
                                                          uint32_t bytes) {
  const auto head = static_cast<uint32_t>(-reinterpret_cast<uintptr_t>(target) % kLineBytes);
  if (bytes < head + 2 * kLineBytes) {
    std::memcpy(target, source, bytes);
    return;
  }
  std::memcpy(target, source, head);
  uint32_t k = head;
  for (; k + 2 * kLineBytes <= bytes; k += 2 * kLineBytes) {
    const auto* s = reinterpret_cast<const __m256i*>(source + k);
    auto* d = reinterpret_cast<__m256i*>(target + k);
    const __m256i first0 = _mm256_loadu_si256(s);
    const __m256i first1 = _mm256_loadu_si256(s + 1);
    const __m256i second0 = _mm256_loadu_si256(s + 2);
    const __m256i second1 = _mm256_loadu_si256(s + 3);
    const bool firstAlike = SameBytes(d, first0, first1) == -1;
    const bool secondAlike = SameBytes(d + 2, second0, second1) == -1;
    if (!firstAlike) {
      _mm256_store_si256(d, first0);
      _mm256_store_si256(d + 1, first1);
    }
    if (!secondAlike) {
      _mm256_store_si256(d + 2, second0);
      _mm256_store_si256(d + 3, second1);
    }
  }
  std::memcpy(target + k, source + k, bytes - k);
}

CopyCode ChooseCopy() {
  __builtin_cpu_init();  // this runs in a static initializer
  return __builtin_cpu_supports("avx2") ? CopyChangedLinesAvx2 : CopyAll;
}
#else
CopyCode ChooseCopy() { return CopyAll; }
#endif

const CopyCode copyChangedLines = ChooseCopy();

}  // namespace

void CopyChangedLines(uint8_t* target, const uint8_t* source, uint32_t bytes) {
  copyChangedLines(target, source, bytes);
}

}  // namespace machine
