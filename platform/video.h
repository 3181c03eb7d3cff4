// The VGA's mode 13h frame memory at segment A000h: 320 x 200 bytes, pixel
// (x, y) at byte 320 y + x. Writes are plain memory writes; block moves into
// it are charged at the profile's video memory speed.
#pragma once

#include <cstdint>

#include "platform/machine/guest_types.h"  // kScreenBytes

uint8_t* ScreenMemory();
