// The mode 13h drawing layer of the presentation.
//
// Every target is a 64000-byte block (a frame buffer or the Screen), every
// source a picture laid out the same way. The DAC routines and the copies that
// must not be cut by a tick hold interrupts off; the rest runs with them on.
#include "demo/screen.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/bios.h"
#include "platform/block_memory.h"
#include "platform/cpu.h"
#include "platform/ports.h"

uint8_t fontTable[2048];

namespace {

constexpr uint16_t kInputStatusPort = 0x3DA;
constexpr uint8_t kVerticalRetraceBit = 0x08;
constexpr uint16_t kDacReadIndexPort = 0x3C7;
constexpr uint16_t kDacWriteIndexPort = 0x3C8;
constexpr uint16_t kDacDataPort = 0x3C9;

// Glyphs 0..254: glyph 255 is never used by any text of the program.
constexpr uint32_t kFontBytesTaken = 255 * 8;

constexpr int64_t kBlockBytes = kFrameBufferBytes;

// 0xFF in each byte of the word that is not 0, 0x00 in each that is.
uint64_t NonZeroBytes(uint64_t word) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  const uint64_t high = (((word & kLow7) + kLow7) | word) & ~kLow7;
  return (high >> 7) * 0xFF;
}

// The two blits differ only in the rule for one pixel.
enum class BlitRule { kInFront, kBehind };

// One row of a blit, many pixels a step, each still under its own rule: the
// scene draws tens of thousands of sprite pixels a frame, and this is where a run
// spends much of its real time. Thirty-two at a time with AVX2 where the
// processor has it, sixteen with SSE2 (every x86-64 has it), else eight in a
// 64-bit word; rows narrower than a step take the next smaller one.
//
// A row that is not a whole number of steps ends with one step over its last
// pixels, partly over the step before. That last step is worked out first,
// from the row as it was, and stored last: the pixels that both steps cover
// get the same value from each, and no load waits for a store that it
// overlaps only in part (which would stall the processor for each row).
//
// The smaller steps are inlined into each vector row, so that no code of
// another instruction encoding runs between (a switch between them costs the
// processor more than a row).
template <BlitRule rule>
[[gnu::always_inline]] inline uint64_t BlitWord(const uint8_t* s, const uint8_t* d) {
  uint64_t sourceBytes;
  uint64_t targetBytes;
  std::memcpy(&sourceBytes, s, 8);
  std::memcpy(&targetBytes, d, 8);
  if (rule == BlitRule::kInFront) {
    const uint64_t take = NonZeroBytes(sourceBytes);
    return (targetBytes & ~take) | (sourceBytes & take);
  }
  return targetBytes | (sourceBytes & ~NonZeroBytes(targetBytes));
}

template <BlitRule rule>
[[gnu::always_inline]] inline void BlitRowWords(const uint8_t* s, uint8_t* d, int32_t width) {
  if (width < 8) {
    for (int32_t k = 0; k < width; ++k) {
      if (rule == BlitRule::kInFront ? s[k] != 0 : d[k] == 0) d[k] = s[k];
    }
    return;
  }
  const int32_t last = width - 8;
  const uint64_t lastWord = BlitWord<rule>(s + last, d + last);
  for (int32_t k = 0; k < last; k += 8) {
    const uint64_t word = BlitWord<rule>(s + k, d + k);
    std::memcpy(d + k, &word, 8);
  }
  std::memcpy(d + last, &lastWord, 8);
}

#if defined(__SSE2__)
template <BlitRule rule>
[[gnu::always_inline]] inline __m128i BlitSse2(const uint8_t* s, const uint8_t* d) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i sourceBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i targetBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
  if (rule == BlitRule::kInFront) {
    const __m128i keep = _mm_cmpeq_epi8(sourceBytes, zero);
    return _mm_or_si128(_mm_and_si128(keep, targetBytes), _mm_andnot_si128(keep, sourceBytes));
  }
  return _mm_or_si128(targetBytes, _mm_and_si128(_mm_cmpeq_epi8(targetBytes, zero), sourceBytes));
}

template <BlitRule rule>
[[gnu::always_inline]] inline void BlitRowSse2(const uint8_t* s, uint8_t* d, int32_t width) {
  if (width < 16) return BlitRowWords<rule>(s, d, width);
  const int32_t last = width - 16;
  const __m128i lastStep = BlitSse2<rule>(s + last, d + last);
  for (int32_t k = 0; k < last; k += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), BlitSse2<rule>(s + k, d + k));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + last), lastStep);
}
#endif

// What every build has: SSE2 steps where the compiler targets it. A whole
// rectangle a call: its rows are short, and a call for each would cost
// about as much as drawing it.
template <BlitRule rule>
void BlitRowsBaseline(const uint8_t* s, uint8_t* d, int32_t width, int32_t rows) {
  for (int32_t k = 0; k < rows; ++k, s += kScreenWidth, d += kScreenWidth) {
#if defined(__SSE2__)
    BlitRowSse2<rule>(s, d, width);
#else
    BlitRowWords<rule>(s, d, width);
#endif
  }
}

using BlitRowsCode = void (*)(const uint8_t* s, uint8_t* d, int32_t width, int32_t rows);
struct BlitRows {
  BlitRowsCode inFront;
  BlitRowsCode behind;
};

#if defined(__x86_64__) && defined(__GNUC__)
template <BlitRule rule>
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i BlitAvx2(const uint8_t* s,
                                                                               const uint8_t* d) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i sourceBytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
  const __m256i targetBytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
  // Each byte from the source where the rule takes it.
  if (rule == BlitRule::kInFront) {
    return _mm256_blendv_epi8(sourceBytes, targetBytes, _mm256_cmpeq_epi8(sourceBytes, zero));
  }
  return _mm256_blendv_epi8(targetBytes, sourceBytes, _mm256_cmpeq_epi8(targetBytes, zero));
}

template <BlitRule rule>
[[gnu::always_inline]] inline __attribute__((target("avx2"))) void BlitRowAvx2(const uint8_t* s, uint8_t* d,
                                                                                int32_t width) {
  if (width < 32) return BlitRowSse2<rule>(s, d, width);
  const int32_t last = width - 32;
  const __m256i lastStep = BlitAvx2<rule>(s + last, d + last);
  for (int32_t k = 0; k < last; k += 32) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + k), BlitAvx2<rule>(s + k, d + k));
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + last), lastStep);
}

template <BlitRule rule>
__attribute__((target("avx2"))) void BlitRowsAvx2(const uint8_t* s, uint8_t* d, int32_t width, int32_t rows) {
  for (int32_t k = 0; k < rows; ++k, s += kScreenWidth, d += kScreenWidth) BlitRowAvx2<rule>(s, d, width);
}

BlitRows ChooseBlitRows() {
  __builtin_cpu_init();  // this runs in a static initializer
  if (__builtin_cpu_supports("avx2")) return {BlitRowsAvx2<BlitRule::kInFront>, BlitRowsAvx2<BlitRule::kBehind>};
  return {BlitRowsBaseline<BlitRule::kInFront>, BlitRowsBaseline<BlitRule::kBehind>};
}
#else
BlitRows ChooseBlitRows() { return {BlitRowsBaseline<BlitRule::kInFront>, BlitRowsBaseline<BlitRule::kBehind>}; }
#endif

const BlitRows blitRows = ChooseBlitRows();

void Blit(const uint8_t* source, uint8_t* target, const SpriteRect& rect, int16_t x, int16_t y,
          BlitRule rule) {
  const SpriteRect r = rect;
  int32_t left = r.x1;
  const int32_t right = r.x2;
  int32_t screenX = x;

  // Nothing is drawn from 318 on, although one or two columns would still fit:
  // the presentation relies on a sprite entering only once it is left of 318.
  if (screenX > 317) return;
  if (screenX < 0) {
    if (screenX + (right - left) <= 0) return;
    left -= screenX;
    screenX = 0;
  }
  int32_t width = right - left;
  if (screenX + width > kScreenWidth) width = kScreenWidth - screenX;

  // Outside the callers' limits (a rectangle not inside its picture, rows off
  // the target) the blit draws nothing there rather than touch memory beyond
  // either block.
  if (width <= 0 || left < 0 || left + width > kScreenWidth) return;
  int32_t firstRow = 0;
  int32_t rows = r.y2 - r.y1;
  if (r.y1 < 0 || r.y2 > kScreenHeight) return;
  if (y < 0) firstRow = -y;
  if (y + rows > kScreenHeight) rows = kScreenHeight - y;

  const uint8_t* s = source + (r.y1 + firstRow) * kScreenWidth + left;
  uint8_t* d = target + (y + firstRow) * kScreenWidth + screenX;
  if (rows <= firstRow) return;
  (rule == BlitRule::kInFront ? blitRows.inFront : blitRows.behind)(s, d, width, rows - firstRow);
}

}  // namespace

void WaitRetrace() {
  // First into a retrace, then out of it: called during one, this returns at
  // its end, so successive calls return once per displayed frame.
  InPortByteUntil(kInputStatusPort, kVerticalRetraceBit, kVerticalRetraceBit);
  InPortByteUntil(kInputStatusPort, kVerticalRetraceBit, 0);
}

void SetDacColour(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  // A tick between the index and the data would leave the DAC mid-entry.
  DisableInterrupts();
  OutPortByte(kDacWriteIndexPort, index);
  OutPortByte(kDacDataPort, red);
  OutPortByte(kDacDataPort, green);
  OutPortByte(kDacDataPort, blue);
  EnableInterrupts();
}

void GetDacColour(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue) {
  DisableInterrupts();
  OutPortByte(kDacReadIndexPort, index);
  const uint8_t r = InPortByte(kDacDataPort);
  const uint8_t g = InPortByte(kDacDataPort);
  const uint8_t b = InPortByte(kDacDataPort);
  EnableInterrupts();
  red = r;
  green = g;
  blue = b;
}

void CopyScreen(const uint8_t* source, uint8_t* target) {
  // One ascending 32-bit block copy; a tick may land in the middle of it.
  BlockMove(target, source, kFrameBufferBytes);
}

void CopyRect(const uint8_t* source, uint8_t* target, uint16_t x1, uint16_t y1, uint16_t x2,
              uint16_t y2, uint16_t targetX, uint16_t targetY, uint16_t stride) {
  const int64_t width = x2 - x1;
  const int64_t height = y2 - y1;
  // The copy moves 16-bit units, so an odd last column is not copied.
  const int64_t rowBytes = width / 2 * 2;
  if (rowBytes <= 0 || height <= 0) return;
  int64_t from = int64_t{stride} * y1 + x1;
  int64_t to = int64_t{stride} * targetY + targetX;
  DisableInterrupts();
  for (int64_t row = 0; row < height; ++row) {
    // Rows that would reach past either block are left out.
    if (from + rowBytes > kBlockBytes || to + rowBytes > kBlockBytes) break;
    BlockMove(target + to, source + from, static_cast<uint32_t>(rowBytes));
    from += stride;
    to += stride;
  }
  EnableInterrupts();
}

void LoadBiosFont() {
  // The BIOS pointer names only glyphs 0..127; the upper half lies directly
  // behind it, and the dedication's dots (0xF9) come from there.
  const uint8_t* font = BiosGetFont8x8();
  for (uint32_t i = 0; i < kFontBytesTaken; ++i) fontTable[i] = font[i];
}

void DrawGlyph(uint8_t character, uint16_t x, uint16_t y, uint8_t colour, uint8_t* target,
               uint16_t stride) {
  const uint8_t* glyph = fontTable + 8 * character;
  int64_t position = int64_t{stride} * y + x;
  DisableInterrupts();
  for (int row = 0; row < 8; ++row) {
    const uint8_t bits = glyph[row];
    for (int column = 0; column < 8; ++column, ++position) {
      // A text that runs off the block loses those pixels instead of
      // writing past it.
      if ((bits & (0x80 >> column)) != 0 && position >= 0 && position < kBlockBytes) {
        target[position] = colour;
      }
    }
    position += int64_t{stride} - 8;
  }
  EnableInterrupts();
}

void DrawText(uint16_t x, uint16_t y, uint8_t colour, const uint8_t* text, uint8_t* target,
              uint16_t stride) {
  uint8_t copy[256];
  std::memcpy(copy, text, size_t{text[0]} + 1);
  for (uint16_t k = 0; k < copy[0]; ++k) {
    DrawGlyph(copy[1 + k], static_cast<uint16_t>(x + 8 * k), y, colour, target, stride);
  }
}

void BlitSprite(const uint8_t* source, uint8_t* target, const SpriteRect& rect, int16_t x,
                int16_t y) {
  Blit(source, target, rect, x, y, BlitRule::kInFront);
}

void BlitBehind(const uint8_t* source, uint8_t* target, const SpriteRect& rect, int16_t x,
                int16_t y) {
  Blit(source, target, rect, x, y, BlitRule::kBehind);
}

void ResetScreenData() { std::memset(fontTable, 0, sizeof fontTable); }
