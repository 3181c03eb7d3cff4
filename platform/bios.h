// The PC BIOS video services that the system calls (INT 10h).
#pragma once

#include <cstdint>

inline constexpr uint8_t kVideoModeText80x25 = 0x03;
inline constexpr uint8_t kVideoMode320x200x256 = 0x13;

// AH = 00h, set video mode: clears the screen, loads the default palette and
// homes the cursor.
void BiosSetVideoMode(uint8_t mode);

// AX = 1130h, BH = 03h: the ROM 8 x 8 font (ES:BP). The table behind the
// pointer holds all 256 code page 437 glyphs, 8 bytes each, the upper half
// directly behind the lower half.
const uint8_t* BiosGetFont8x8();
