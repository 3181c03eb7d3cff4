// Where the figures lie in the two pictures: the five sprite rectangles and the
// background's rectangle. Shared by the program's table and the asset tools,
// so the drawing and the cutting always agree.
#pragma once

#include <cstdint>
#include <iterator>

#include "assets/sprite_rect.h"

enum class SourcePicture : uint8_t { kFirst, kSecond };

struct SpriteLayout {
  SpriteRect rect;
  SourcePicture picture;
  const char* role;
};

inline constexpr SpriteLayout kSpriteLayout[] = {
    {{0, 0, 84, 110}, SourcePicture::kFirst, "small dancer, standing"},
    {{90, 0, 202, 145}, SourcePicture::kFirst, "moon dancer, arms wide"},
    {{205, 0, 310, 150}, SourcePicture::kFirst, "moon dancer, arms raised"},
    {{221, 16, 310, 120}, SourcePicture::kSecond, "small dancer, leaping"},
    {{17, 122, 76, 186}, SourcePicture::kFirst, "heart of moss and moon"},
};

// The part of the second picture that the scene shows behind the sprites.
inline constexpr SpriteRect kBackgroundRect = {0, 0, 210, 140};
