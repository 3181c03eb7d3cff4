// The rectangle that cuts a figure out of a picture: the asset tables name
// them, the drawing layer blits them.
#pragma once

#include <cstdint>

// A rectangle inside a picture; x2 and y2 lie one past the last column and row.
struct SpriteRect {
  int16_t x1;
  int16_t y1;
  int16_t x2;
  int16_t y2;
};
