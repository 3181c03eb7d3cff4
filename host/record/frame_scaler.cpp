#include "host/record/frame_scaler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

#include "host/record/frame_picture.h"

namespace host::record {

FrameScaler::~FrameScaler() { sws_freeContext(scaler_); }

bool FrameScaler::Open(int width, int height) {
  width_ = width;
  height_ = height;
  repeatX_ = std::max(1, (width + machine::kFrameWidth - 1) / machine::kFrameWidth);
  repeatY_ = std::max(1, (height + machine::kFrameHeight - 1) / machine::kFrameHeight);
  const int sourceWidth = machine::kFrameWidth * repeatX_;
  const int sourceHeight = machine::kFrameHeight * repeatY_;
  repeated_.assign(static_cast<size_t>(sourceWidth) * static_cast<size_t>(sourceHeight), 0);
  // Bilinear between the repeated pixels: where a VGA pixel's edge falls
  // inside a target pixel the two colours blend, nowhere else.
  scaler_ = sws_getContext(sourceWidth, sourceHeight, AV_PIX_FMT_RGB0, width, height,
                           AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr,
                           nullptr);
  if (scaler_ == nullptr) return false;
  // HD video is BT.709 by convention; players assume it at these sizes.
  const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
  sws_setColorspaceDetails(scaler_, coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
  return true;
}

void FrameScaler::Scale(const machine::VgaFrame& frame, AVFrame& target) {
  const DisplayPalette palette = MakeDisplayPalette(frame);
  uint32_t words[256];
  for (size_t i = 0; i < 256; ++i) {
    // RGB0 is the bytes red, green, blue, unused in memory order.
    const uint8_t bytes[4] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], 0};
    std::memcpy(&words[i], bytes, sizeof words[i]);
  }
  const size_t sourceWidth = static_cast<size_t>(machine::kFrameWidth) * static_cast<size_t>(repeatX_);
  for (int y = 0; y < machine::kFrameHeight; ++y) {
    uint32_t* row = repeated_.data() + static_cast<size_t>(y * repeatY_) * sourceWidth;
    const uint8_t* indices = frame.pixels + static_cast<size_t>(y) * machine::kFrameWidth;
    uint32_t* out = row;
    for (int x = 0; x < machine::kFrameWidth; ++x) {
      const uint32_t word = frame.graphicsMode ? words[indices[x]] : words[0];
      for (int r = 0; r < repeatX_; ++r) *out++ = word;
    }
    for (int r = 1; r < repeatY_; ++r) {
      std::memcpy(row + static_cast<size_t>(r) * sourceWidth, row, sourceWidth * sizeof(uint32_t));
    }
  }
  const uint8_t* source[] = {reinterpret_cast<const uint8_t*>(repeated_.data())};
  const int sourceStride[] = {static_cast<int>(sourceWidth * sizeof(uint32_t))};
  sws_scale(scaler_, source, sourceStride, 0, machine::kFrameHeight * repeatY_, target.data,
            target.linesize);
}

}  // namespace host::record
