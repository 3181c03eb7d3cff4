/*
 * Turns a frame of colour numbers into an RGBA picture kept from call to call, repainting only the
 * part the caller names. Paint limits the repeats, repaints everything when a size changed, clips
 * the part, then expands each frame row once and copies it downwards. Pixels outside the part stay
 * as earlier calls left them, so it must cover every change since the last call.
 */
#include "host/web/stage.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

// One row of colour numbers as colours, each `repeat` times over. A repeat
// known when compiled unrolls the inner loop; the usual ones are 1 to 4.
template <int kRepeat>
void ExpandRow(const uint8_t* in, int count, const uint32_t* lookup, uint32_t* out, int) {
  for (int x = 0; x < count; ++x) {
    const uint32_t colour = lookup[in[x]];
    for (int k = 0; k < kRepeat; ++k) *out++ = colour;
  }
}

// Zero stands for a repeat known only at run time, taken from the last argument.
template <>
void ExpandRow<0>(const uint8_t* in, int count, const uint32_t* lookup, uint32_t* out, int repeat) {
  for (int x = 0; x < count; ++x) out = std::fill_n(out, repeat, lookup[in[x]]);
}

using RowExpander = void (*)(const uint8_t*, int, const uint32_t*, uint32_t*, int);

RowExpander ExpanderFor(int repeat) {
  switch (repeat) {
    case 1: return ExpandRow<1>;
    case 2: return ExpandRow<2>;
    case 3: return ExpandRow<3>;
    case 4: return ExpandRow<4>;
    default: return ExpandRow<0>;
  }
}

}  // namespace

const StageView& Stage::Paint(const uint8_t* pixels, const uint8_t* colours, int frameWidth, int frameHeight,
                              int repeatX, int repeatY, std::array<int, 4> part) {
  // A frame 640 wide is repeated at most 8192 / 640 = 12 times. The inner max avoids dividing by
  // zero; the outer keeps clamp's upper bound from falling below 1.
  const int kx = std::clamp(repeatX, 1, std::max(1, kMaxSide / std::max(1, frameWidth)));
  const int ky = std::clamp(repeatY, 1, std::max(1, kMaxSide / std::max(1, frameHeight)));
  const int width = frameWidth * kx;
  const int height = frameHeight * ky;
  // The frame's size counts too: 320 wide at 2 and 640 wide at 1 give equally wide stages with
  // different contents.
  if (width != view_.width || height != view_.height || frameWidth != frameWidth_ || frameHeight != frameHeight_) {
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    frameWidth_ = frameWidth;
    frameHeight_ = frameHeight;
    view_.width = width;
    view_.height = height;
    part = {0, 0, frameWidth, frameHeight};
  }
  view_.pixels = pixels_.data();
  const int left = std::clamp(part[0], 0, frameWidth);
  const int top = std::clamp(part[1], 0, frameHeight);
  const int right = std::clamp(part[0] + std::max(0, part[2]), left, frameWidth);
  const int bottom = std::clamp(part[1] + std::max(0, part[3]), top, frameHeight);
  if (right == left || bottom == top) {
    view_.changedX = view_.changedY = view_.changedWidth = view_.changedHeight = 0;
    return view_;
  }
  uint32_t lookup[256];
  // Copying bytes keeps R, G, B, A in memory order and needs no alignment of colours.
  std::memcpy(lookup, colours, sizeof lookup);
  const size_t stride = static_cast<size_t>(width);
  const size_t rowBytes = static_cast<size_t>(right - left) * static_cast<size_t>(kx) * sizeof(uint32_t);
  const RowExpander expand = ExpanderFor(kx);
  for (int y = top; y < bottom; ++y) {
    const uint8_t* in = pixels + static_cast<size_t>(y) * static_cast<size_t>(frameWidth);
    uint32_t* first = pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(ky) * stride +
                      static_cast<size_t>(left) * static_cast<size_t>(kx);
    expand(in + left, right - left, lookup, first, kx);
    // The other rows of the repeat are copies of the first.
    for (int k = 1; k < ky; ++k) std::memcpy(first + static_cast<size_t>(k) * stride, first, rowBytes);
  }
  // Back in stage pixels: left 10, right 30 at kx 3 give x 30, width 60.
  view_.changedX = left * kx;
  view_.changedY = top * ky;
  view_.changedWidth = (right - left) * kx;
  view_.changedHeight = (bottom - top) * ky;
  return view_;
}

}  // namespace host
