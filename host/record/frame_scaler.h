// Brings a 320 x 200 VGA frame to the video's picture size without blurring
// its pixels: each pixel is first repeated to the smallest whole multiple at
// least as large as the target on each axis (1600 x 1200 for 1440 x 1080), then
// that picture is scaled down smoothly to the target. Every VGA pixel thus
// covers the same area and only its edges are blended, so the pixels stay
// crisp and even at any size. 320 x 200 pixels are 1.2 times taller than wide
// on the monitor; a 4:3 target gives them that shape.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine/host_sink.h"

struct AVFrame;
struct SwsContext;

namespace host::record {

class FrameScaler {
 public:
  FrameScaler() = default;
  ~FrameScaler();
  FrameScaler(const FrameScaler&) = delete;
  FrameScaler& operator=(const FrameScaler&) = delete;

  // target: an allocated YUV 4:2:0 (BT.709, limited range) frame of the
  // video's size.
  bool Open(int width, int height);
  void Scale(const machine::VgaFrame& frame, AVFrame& target);

  int RepeatX() const { return repeatX_; }
  int RepeatY() const { return repeatY_; }

 private:
  int width_ = 0;
  int height_ = 0;
  int repeatX_ = 1;
  int repeatY_ = 1;
  std::vector<uint32_t> repeated_;  // the pixels repeated, as RGB0 words
  SwsContext* scaler_ = nullptr;
};

}  // namespace host::record
