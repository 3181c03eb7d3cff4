// The program's icon: a sprite of the pictures, in the shape the 4:3 monitor
// gave it (each pixel 1.2 times as tall as wide), scaled sharply onto a
// transparent square. Sharp as the recorder scales: each pixel is repeated
// to the smallest whole multiple at least as large as the target and that
// picture is averaged down, so colours blend only where a pixel's edge
// falls. Colour index 0 is the sprite's transparent colour.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/sprite_rect.h"

namespace tools {

// pixels: a 320-wide picture of colour indices; rgb: 256 colours of three
// 8-bit components. Returns size x size RGBA pixels, the sprite centred.
std::vector<uint8_t> SpriteIcon(const uint8_t* pixels, const uint8_t* rgb, const SpriteRect& rect, int size);

// The same for any block of indices: width x height, scaled into exactly
// targetWidth x targetHeight.
std::vector<uint8_t> SharpScaleRgba(const uint8_t* indices, int width, int height, int stride, const uint8_t* rgb,
                                    int targetWidth, int targetHeight);

}  // namespace tools
