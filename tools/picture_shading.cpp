/*
 * Paints a shape in two passes over its bounding box. The first asks the shape about each pixel
 * centre and keeps a mask of covered pixels with their geometry; if pillow lighting is needed, a
 * distance field is then built from the finished mask. The second pass turns each covered pixel
 * into a shading value, roughens it with noise, maps it to a ramp entry and hands it to the
 * canvas. Nothing is kept between calls, so equal inputs and an equal picture give equal results.
 */
#include "tools/picture_shading.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tools {
namespace {

// 4 x 4 ordered dither thresholds.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}

// Negative coordinates wrap to large unsigned values, so lattice points left of or above the
// origin get values too. The result runs from 0 to 1, both included.
double Lattice(int x, int y, uint32_t seed) {
  return (Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed) & 0xffff) / 65535.0;
}

double ValueNoise(double x, double y, uint32_t seed) {
  // Rounding down, not towards zero, keeps fx and fy in 0..1 for negative coordinates as well.
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  double fx = x - ix, fy = y - iy;
  // Smoothing flattens the slope at the lattice points, which hides the grid: 0.25 becomes 0.0625
  // * 2.5 = 0.156.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  double a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
  double c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Squared Euclidean distance transform in one dimension (Felzenszwalb), for
// samples that lie spacing apart.
void Distance1D(const std::vector<double>& f, std::vector<double>& d, double spacing) {
  // Builds the lower envelope of one parabola per sample: v holds the samples whose parabolas form
  // it, and v[k] is lowest between z[k] and z[k + 1]. At least one sample is required.
  size_t n = f.size();
  std::vector<size_t> v(n);
  std::vector<double> z(n + 1);
  size_t k = 0;
  v[0] = 0;
  z[0] = -std::numeric_limits<double>::infinity();
  z[1] = std::numeric_limits<double>::infinity();
  for (size_t q = 1; q < n; ++q) {
    double s;
    while (true) {
      double qd = spacing * static_cast<double>(q), vd = spacing * static_cast<double>(v[k]);
      // Where the parabolas of q and v[k] cross. With spacing 1 and both samples 0, positions 0
      // and 2 give 4 / 4 = 1, the midpoint.
      s = ((f[q] + qd * qd) - (f[v[k]] + vd * vd)) / (2 * qd - 2 * vd);
      // The new parabola undercuts v[k] over its whole range, so v[k] drops out and the one before
      // it is tried.
      if (s <= z[k] && k > 0) {
        --k;
      } else {
        break;
      }
    }
    if (s <= z[k]) {
      v[0] = q;
      z[0] = -std::numeric_limits<double>::infinity();
      z[1] = std::numeric_limits<double>::infinity();
      k = 0;
      continue;
    }
    ++k;
    v[k] = q;
    z[k] = s;
    z[k + 1] = std::numeric_limits<double>::infinity();
  }
  // Positions rise, so k only moves forward; the infinity that closes the last range stops the
  // search.
  k = 0;
  for (size_t q = 0; q < n; ++q) {
    double qd = spacing * static_cast<double>(q);
    while (z[k + 1] < qd) ++k;
    double diff = qd - spacing * static_cast<double>(v[k]);
    d[q] = diff * diff + f[v[k]];
  }
}

// Distance of every inside pixel to the nearest outside pixel, in pixel widths
// on the screen, where a row is rowHeight pixel widths tall.
std::vector<double> DistanceToEdge(const std::vector<uint8_t>& inside, int width, int height,
                                   double rowHeight) {
  // Large but finite: with real infinities, two covered samples would subtract to NaN in
  // Distance1D.
  const double kFar = 1e12;
  std::vector<double> grid(static_cast<size_t>(width * height));
  for (size_t i = 0; i < grid.size(); ++i) grid[i] = inside[i] ? kFar : 0;
  std::vector<double> f, d;
  f.resize(static_cast<size_t>(std::max(width, height)));
  d.resize(f.size());
  // Columns first, then rows on their result. Squared distances add up across the two directions,
  // so the root waits for the row pass: 3 pixels across and 4 rows of height 1 give 9 + 16, hence
  // 5.
  for (int x = 0; x < width; ++x) {
    f.assign(static_cast<size_t>(height), 0);
    d.assign(static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) f[static_cast<size_t>(y)] = grid[static_cast<size_t>(y * width + x)];
    Distance1D(f, d, rowHeight);
    for (int y = 0; y < height; ++y) grid[static_cast<size_t>(y * width + x)] = d[static_cast<size_t>(y)];
  }
  for (int y = 0; y < height; ++y) {
    f.assign(grid.begin() + y * width, grid.begin() + (y + 1) * width);
    d.assign(static_cast<size_t>(width), 0);
    Distance1D(f, d, 1.0);
    for (int x = 0; x < width; ++x) grid[static_cast<size_t>(y * width + x)] = std::sqrt(d[static_cast<size_t>(x)]);
  }
  return grid;
}

}  // namespace

int Quantize(const Paint& paint, double t, int x, int y, double ditherWidth) {
  t = std::clamp(t, 0.0, 1.0);
  // With 5 entries, t = 0.6 gives v = 2.4, so i = 2 and f = 0.4. Without dithering that is entry
  // 2; with width 0.5 the seam starts at 0.25 and f lies 0.3 into it, so pixels with a threshold
  // below 0.3 take entry 3.
  double v = t * (paint.ramp.count - 1);
  int i = static_cast<int>(std::floor(v));
  double f = v - i;
  // Outside the seam the nearest entry; inside it the pattern's threshold
  // spread over the seam, so a wide seam mixes the two entries evenly.
  const double width = std::clamp(ditherWidth, 0.0, 1.0);
  const double seamStart = 0.5 - width / 2;
  if (width > 0 && f > seamStart && f < seamStart + width) {
    double threshold = (kBayer[y & 3][x & 3] + 0.5) / 16.0;
    if ((f - seamStart) / width > threshold) ++i;
  } else if (f >= 0.5) {
    ++i;
  }
  return paint.ramp.first + std::clamp(i, 0, paint.ramp.count - 1);
}

bool ShadeShape(const Shape& shape, const Paint& paint, Vec3 sceneLight, uint32_t seed,
                const Canvas& canvas) {
  // The shape lives on the screen, where a row is canvas.aspect pixel widths
  // tall; its pixels in its bounding box, with one clear pixel around.
  const double rowHeight = canvas.aspect;
  // The margin guarantees a ring of uncovered pixels, which the outline test below relies on when
  // it reads neighbours without a bounds check.
  int bx0 = static_cast<int>(std::floor(shape.left)) - 2;
  int by0 = static_cast<int>(std::floor(shape.top / rowHeight)) - 2;
  int bx1 = static_cast<int>(std::ceil(shape.right)) + 2;
  int by1 = static_cast<int>(std::ceil(shape.bottom / rowHeight)) + 2;
  int width = bx1 - bx0 + 1, height = by1 - by0 + 1;
  if (width <= 0 || height <= 0 || width > 4 * canvas.width || height > 4 * canvas.height) {
    return false;
  }
  std::vector<uint8_t> inside(static_cast<size_t>(width * height), 0);
  std::vector<Geometry> geometry(inside.size());
  std::vector<int> columnTop(static_cast<size_t>(width), std::numeric_limits<int>::max());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      size_t at = static_cast<size_t>(y * width + x);
      if (shape.Cover(bx0 + x + 0.5, (by0 + y + 0.5) * rowHeight, geometry[at])) {
        inside[at] = 1;
        columnTop[static_cast<size_t>(x)] = std::min(columnTop[static_cast<size_t>(x)], y);
      }
    }
  }
  std::vector<double> distance;
  bool pillow = paint.mode == ShadeMode::kPillow;
  // A single covered pixel without a normal switches the whole shape to pillow lighting, so the
  // two kinds never mix within it.
  if (paint.mode == ShadeMode::kSphere) {
    for (size_t i = 0; i < inside.size(); ++i) {
      if (inside[i] && !geometry[i].hasNormal) pillow = true;
    }
  }
  if (pillow) distance = DistanceToEdge(inside, width, height, rowHeight);
  // Height of a rounded rim that climbs as a quarter circle and is flat beyond pillowRadius. Half
  // a pixel comes off because distances run between pixel centres: with radius 6, d = 3 gives 6 *
  // sqrt(0.75), about 5.2.
  auto height01 = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0.0;
    double d = distance[static_cast<size_t>(y * width + x)] - 0.5;
    double r = paint.pillowRadius;
    double f = std::clamp(d / r, 0.0, 1.0);
    return r * std::sqrt(1 - (1 - f) * (1 - f));
  };
  const Vec3 light = paint.ownLight ? paint.light : sceneLight;
  // The viewer looks along z, so this lies midway between light and viewer if light has unit
  // length.
  Vec3 halfway = Normalize({light.x, light.y, light.z + 1});

  const std::vector<uint8_t>& pixels = canvas.pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      size_t at = static_cast<size_t>(y * width + x);
      if (!inside[at]) continue;
      int px = bx0 + x, py = by0 + y;
      // Pixels off the picture skip these tests and still reach plot, which therefore receives
      // coordinates outside it.
      if (px >= 0 && py >= 0 && px < canvas.width && py < canvas.height) {
        uint8_t current = pixels[static_cast<size_t>(py * canvas.width + px)];
        if (paint.behind && current != 0) continue;
        if (paint.overFirst >= 0 &&
            (current < paint.overFirst || current >= paint.overFirst + paint.overCount)) {
          continue;
        }
      }
      double s = 0;
      switch (paint.mode) {
        case ShadeMode::kFlat:
          s = paint.flatT;
          break;
        case ShadeMode::kVertical:
          s = ((py + 0.5) * rowHeight - shape.top) / std::max(1.0, shape.bottom - shape.top);
          break;
        case ShadeMode::kHorizontal:
          s = (px + 0.5 - shape.left) / std::max(1.0, shape.right - shape.left);
          break;
        case ShadeMode::kRadial:
          s = geometry[at].radial;
          break;
        case ShadeMode::kTop:
          // Measured from the topmost covered pixel of the column: 5 rows down at row height 1.2
          // and depth 12 gives 0.5.
          s = std::min(1.0, (y - columnTop[static_cast<size_t>(x)]) * rowHeight / paint.depth);
          break;
        case ShadeMode::kSphere:
        case ShadeMode::kPillow: {
          Vec3 normal = geometry[at].normal;
          if (pillow) {
            // The slopes come from the neighbours on both sides; dividing by rowHeight puts the
            // vertical one in pixel widths too.
            normal = Normalize({-(height01(x + 1, y) - height01(x - 1, y)) / 2,
                                -(height01(x, y + 1) - height01(x, y - 1)) / (2 * rowHeight), 1});
          }
          double lambert = std::max(0.0, Dot(normal, light));
          s = paint.ambient + (1 - paint.ambient) * lambert;
          if (paint.shine > 0) s += paint.shine * std::pow(std::max(0.0, Dot(normal, halfway)), 24);
          break;
        }
      }
      // A t0 above t1 runs the ramp backwards. Values outside 0..1 are allowed here, since
      // Quantize clamps them.
      double t = paint.mode == ShadeMode::kFlat ? s : paint.t0 + (paint.t1 - paint.t0) * s;
      if (paint.texture > 0) {
        // Noise is sampled at picture coordinates, so the grain stays put when a shape moves. A
        // texture of 0.2 shifts t by at most 0.2 either way.
        double n = 0.6 * ValueNoise(px / paint.grain, py / paint.grain, seed) +
                   0.4 * ValueNoise(px / (paint.grain * 0.4), py / (paint.grain * 0.4), seed + 7);
        t += paint.texture * (n - 0.5) * 2;
      }
      int colour = Quantize(paint, t, px, py, paint.ditherWidth);
      if (paint.edgeColour >= 0) {
        const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
        for (int k = 0; k < 4; ++k) {
          int nx = x + dx[k], ny = y + dy[k];
          // The test uses the shape's mask alone, so pixels skipped by behind or over leave gaps
          // in the outline.
          if (!inside[static_cast<size_t>(ny * width + nx)]) colour = paint.edgeColour;
        }
      }
      canvas.plot(px, py, colour);
    }
  }
  return true;
}

}  // namespace tools
