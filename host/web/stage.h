// The stage for a 2D canvas: the frame's pixels repeated to a whole multiple
// of its size, in its palette's colours, as the RGBA bytes a canvas takes.
// The page puts the part that changed on its canvas straight from here (one
// copy, by the browser), and the browser scales the canvas smoothly to the
// 4:3 picture. Painting it here rather than drawing the frame scaled onto
// the canvas spares the browser a scaled draw of its own for every picture.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace host {

// What the page reads of the stage (picture.js, at these offsets on wasm32).
struct StageView {
  const uint32_t* pixels;  // width x height, each R, G, B, A in memory order
  int width;
  int height;
  // The part painted by the last Paint, in stage pixels (width 0: none).
  int changedX;
  int changedY;
  int changedWidth;
  int changedHeight;
};

class Stage {
 public:
  // The largest repeat taken: a stage of at most this many pixels a side,
  // more than any screen's canvas.
  static constexpr int kMaxSide = 8192;

  // Paints `part` (x, y, width, height in frame pixels) of a frame, given as
  // colour numbers and 256 colours of R, G, B, A bytes, repeated
  // repeatX x repeatY times (each at least 1, less where the stage would be
  // wider or taller than kMaxSide); all of it when the stage had another
  // size. The part is clipped to the frame.
  const StageView& Paint(const uint8_t* pixels, const uint8_t* colours, int frameWidth, int frameHeight, int repeatX,
                         int repeatY, std::array<int, 4> part);

 private:
  std::vector<uint32_t> pixels_;
  StageView view_{};
  int frameWidth_ = 0;
  int frameHeight_ = 0;
};

}  // namespace host
