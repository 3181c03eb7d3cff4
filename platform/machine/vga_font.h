// The 8 x 16 font that the VGA's text mode draws its characters with (the
// BIOS loads it into plane 2 at a mode set): the project's own drawing of
// the 256 code page 437 glyphs, generated at build time from
// assets/font8x16.txt.
#pragma once

#include <cstdint>

namespace machine {
inline constexpr uint32_t kVgaFontRows = 16;                 // scan lines a glyph
inline constexpr uint32_t kVgaFontBytes = 256 * kVgaFontRows;  // glyph c at 16c..16c+15, bit 7 leftmost
extern const uint8_t vgaFont8x16[kVgaFontBytes];
}  // namespace machine
