// How a shape becomes pixels: a paint picks, for every covered pixel, a
// shading value between 0 and 1 (flat, gradients, sphere and cylinder
// lighting, pillow lighting from the distance to the shape's edge, a radial
// glow), roughens it with clumpy noise, and maps it onto a ramp of palette
// entries: the nearest entry, or, where a paint asks for it, 4 x 4 ordered
// dithering in a seam of chosen width between neighbouring entries.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/picture_shapes.h"

namespace tools {

struct Ramp {
  int first = 0;
  int count = 1;
};

enum class ShadeMode { kFlat, kVertical, kHorizontal, kSphere, kPillow, kRadial, kTop };

struct Paint {
  Ramp ramp;
  ShadeMode mode = ShadeMode::kFlat;
  double flatT = 0.5;
  double t0 = 0, t1 = 1;
  double ambient = 0.25;
  double shine = 0;
  double texture = 0;
  double grain = 3;
  double pillowRadius = 6;
  double depth = 12;
  // The share of each step between two entries that is dithered, centred on
  // the step: 0 bands cleanly (the nearest entry), 1 dithers all the way.
  double ditherWidth = 0;
  int edgeColour = -1;  // the shape's own boundary pixels, when 0..255
  bool behind = false;  // only where the picture is still 0
  int overFirst = -1, overCount = 0;  // only over pixels of this ramp
  bool ownLight = false;
  Vec3 light;
};

// The ramp entry for shading value t at pixel (x, y), dithered in a seam of
// ditherWidth (0..1) of each step.
int Quantize(const Paint& paint, double t, int x, int y, double ditherWidth);

// The picture that a shape is painted onto: 320 x 200 entries, read to honour
// 'behind' and 'over'; every pixel the shape paints goes through plot.
struct Canvas {
  const std::vector<uint8_t>& pixels;
  int width;
  int height;
  double aspect;  // a pixel's height over its width on the screen
  std::function<void(int x, int y, int colour)> plot;
};

// Paints the shape, whose coordinates are screen units of one pixel width in
// both directions (row r lies at r * aspect); false when its bounding box has
// no sensible size.
bool ShadeShape(const Shape& shape, const Paint& paint, Vec3 sceneLight, uint32_t seed,
                const Canvas& canvas);

}  // namespace tools
