// The pictures, the song and the sprite rectangles built into the program.
#pragma once

#include <cstdint>

#include "assets/rix_format.h"
#include "assets/sprite_rect.h"

// Writable: Main rewrites both in place into plain 320 x 200 pixel blocks.
extern uint8_t firstPicture[kRixPictureBytes];
extern uint8_t secondPicture[kRixPictureBytes];

extern const uint8_t songBlob[];
extern const uint16_t songBlobSize;  // the built-in song's own size in bytes

inline constexpr int kSpriteRectCount = 5;
extern const SpriteRect spriteRects[kSpriteRectCount];

// Puts the pristine pictures back into the writable blocks.
void RestoreEmbeddedAssets();
