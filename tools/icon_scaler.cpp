#include "tools/icon_scaler.h"

#include <algorithm>

namespace tools {

namespace {

constexpr int kPictureWidth = 320;
// Rows are 6/5 as tall as columns are wide on the monitor.
constexpr int kRowShapeNumerator = 6;
constexpr int kRowShapeDenominator = 5;
// A margin of 1/16 of the side all round keeps the emblem off the icon's edge.
constexpr int kMarginSixteenths = 1;

// The overlap of [a0, a1) and [b0, b1).
int64_t Overlap(int64_t a0, int64_t a1, int64_t b0, int64_t b1) {
  return std::max<int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
}

}  // namespace

std::vector<uint8_t> SharpScaleRgba(const uint8_t* indices, int width, int height, int stride, const uint8_t* rgb,
                                    int targetWidth, int targetHeight) {
  // Whole multiples at least as large as the target.
  const int64_t kx = (targetWidth + width - 1) / width;
  const int64_t ky = (targetHeight + height - 1) / height;
  const int64_t bigWidth = width * kx;
  const int64_t bigHeight = height * ky;
  // In units where a repeated pixel is targetWidth (targetHeight) long and a
  // target pixel bigWidth (bigHeight): every boundary is a whole number.
  std::vector<uint8_t> out(static_cast<size_t>(targetWidth) * static_cast<size_t>(targetHeight) * 4, 0);
  for (int ty = 0; ty < targetHeight; ++ty) {
    for (int tx = 0; tx < targetWidth; ++tx) {
      int64_t sum[3] = {};
      int64_t alpha = 0;
      const int64_t y0 = ty * bigHeight, y1 = y0 + bigHeight;
      const int64_t x0 = tx * bigWidth, x1 = x0 + bigWidth;
      for (int64_t sy = y0 / (ky * targetHeight); sy < height && sy * ky * targetHeight < y1; ++sy) {
        const int64_t wy = Overlap(y0, y1, sy * ky * targetHeight, (sy + 1) * ky * targetHeight);
        for (int64_t sx = x0 / (kx * targetWidth); sx < width && sx * kx * targetWidth < x1; ++sx) {
          const int64_t w = wy * Overlap(x0, x1, sx * kx * targetWidth, (sx + 1) * kx * targetWidth);
          const uint8_t index = indices[sy * stride + sx];
          if (index == 0 || w == 0) continue;
          alpha += w;
          for (int c = 0; c < 3; ++c) sum[c] += w * rgb[index * 3 + c];
        }
      }
      uint8_t* pixel = &out[(static_cast<size_t>(ty) * static_cast<size_t>(targetWidth) + static_cast<size_t>(tx)) * 4];
      const int64_t area = bigWidth * bigHeight;
      if (alpha == 0) continue;
      // Colours averaged over the covered part only, so the edge keeps its hue.
      for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>((sum[c] + alpha / 2) / alpha);
      pixel[3] = static_cast<uint8_t>((alpha * 255 + area / 2) / area);
    }
  }
  return out;
}

std::vector<uint8_t> SpriteIcon(const uint8_t* pixels, const uint8_t* rgb, const SpriteRect& rect, int size) {
  const int width = rect.x2 - rect.x1;
  const int height = rect.y2 - rect.y1;
  const int inner = size - 2 * (size * kMarginSixteenths / 16);
  // The sprite's shape on the monitor, fitted into the inner square.
  const int64_t shownWidth = int64_t{width} * kRowShapeDenominator;
  const int64_t shownHeight = int64_t{height} * kRowShapeNumerator;
  int targetWidth = inner, targetHeight = inner;
  if (shownWidth > shownHeight) {
    targetHeight = static_cast<int>((inner * shownHeight + shownWidth / 2) / shownWidth);
  } else {
    targetWidth = static_cast<int>((inner * shownWidth + shownHeight / 2) / shownHeight);
  }
  const std::vector<uint8_t> sprite =
      SharpScaleRgba(pixels + rect.y1 * kPictureWidth + rect.x1, width, height, kPictureWidth, rgb, targetWidth,
                     targetHeight);
  std::vector<uint8_t> icon(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 0);
  const int left = (size - targetWidth) / 2;
  const int top = (size - targetHeight) / 2;
  for (int y = 0; y < targetHeight; ++y) {
    std::copy_n(&sprite[static_cast<size_t>(y * targetWidth) * 4], static_cast<size_t>(targetWidth) * 4,
                &icon[(static_cast<size_t>(top + y) * static_cast<size_t>(size) + static_cast<size_t>(left)) * 4]);
  }
  return icon;
}

}  // namespace tools
