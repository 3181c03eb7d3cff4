/*
 * Picks a frame's shape from its size, then fits that shape into the picture in integer
 * arithmetic.
 */
#include "host/core/picture_area.h"

#include <algorithm>
#include <cstdint>

#include "platform/machine/host_sink.h"

namespace host {

namespace {
int DownToEven(int64_t n) { return static_cast<int>(n - n % 2); }
}  // namespace

Shape ShapeOf(int sourceWidth, int sourceHeight, PictureAspect aspect) {
  const bool modeThirteen = sourceWidth == machine::kFrameWidth && sourceHeight == machine::kFrameHeight;
  if (aspect == PictureAspect::k16x10 && modeThirteen) return {16, 10};
  return {4, 3};
}

PictureArea FitPicture(int width, int height, Shape shape) {
  // The tighter side limits: 854 x 480 at 4:3 gives min(854, 640) wide; 64 bits keep the product
  // from overflowing.
  const int areaWidth = DownToEven(std::min<int64_t>(width, int64_t{height} * shape.width / shape.height));
  const int areaHeight = DownToEven(std::min<int64_t>(height, int64_t{width} * shape.height / shape.width));
  // Rounding to even can leave unequal bars: (854 - 640) / 2 is 107, so x is 106 and 108 remain at
  // the right.
  return {DownToEven((width - areaWidth) / 2), DownToEven((height - areaHeight) / 2), areaWidth, areaHeight};
}

}  // namespace host
