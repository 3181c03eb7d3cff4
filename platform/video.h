// The VGA's mode 13h frame memory at segment A000h: 320 x 200 bytes, pixel
// (x, y) at byte 320 y + x. Writes are plain memory writes; block moves into
// it are charged at the profile's video memory speed.
#pragma once

#include <cstdint>

inline constexpr uint32_t kScreenBytes = 64000;

uint8_t* ScreenMemory();
