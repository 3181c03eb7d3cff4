// The ROM 8 x 8 font behind INT 10h AX=1130h: the project's own drawing of
// the 256 code page 437 glyphs, generated at build time from assets/font8x8.txt
// into the machine library (platform/machine/CMakeLists.txt).
#pragma once

#include <cstdint>

namespace machine {
inline constexpr uint32_t kBiosFontBytes = 2048;  // glyph c at 8c..8c+7, bit 7 leftmost
extern const uint8_t biosFont8x8[kBiosFontBytes];
}  // namespace machine
