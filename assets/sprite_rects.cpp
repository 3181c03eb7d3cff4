/*
 * Copies only the rectangles, in layout order, so a sprite's index matches in both tables.
 */
#include "assets/embedded_assets.h"
#include "assets/sprite_layout.h"

// Fails the build if a layout entry is added or dropped without changing the count.
static_assert(std::size(kSpriteLayout) == kSpriteRectCount);

const SpriteRect spriteRects[kSpriteRectCount] = {
    kSpriteLayout[0].rect, kSpriteLayout[1].rect, kSpriteLayout[2].rect,
    kSpriteLayout[3].rect, kSpriteLayout[4].rect,
};
