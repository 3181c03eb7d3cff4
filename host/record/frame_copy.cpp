/*
 * Copies a frame's pixels and palette into vectors of its own and compares later frames with them.
 * Keep fills the vectors and frame_ together. Clear only lowers holds_, so the old data stays but
 * no longer matches.
 */
#include "host/record/frame_copy.h"

#include <algorithm>
#include <cstring>

namespace host::record {

namespace {
constexpr size_t kPaletteBytes = 256 * 3;
size_t PixelCount(const machine::VgaFrame& frame) {
  return static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
}
}  // namespace

void FrameCopy::Keep(const machine::VgaFrame& frame) {
  pixels_.assign(frame.pixels, frame.pixels + PixelCount(frame));
  palette_.assign(frame.palette, frame.palette + kPaletteBytes);
  frame_ = frame;
  // The struct copy brought the caller's pointers along, so both are redirected to the copies.
  frame_.pixels = pixels_.data();
  frame_.palette = palette_.data();
  holds_ = true;
}

FrameCopy& FrameCopy::operator=(const FrameCopy& other) {
  if (this == &other) return *this;
  if (other.holds_) {
    Keep(other.frame_);
  } else {
    Clear();
  }
  return *this;
}

bool FrameCopy::SamePicture(const machine::VgaFrame& frame) const {
  // The sizes are checked first, so that the pixel memcmp stays within pixels_.
  return holds_ && frame.width == frame_.width && frame.height == frame_.height &&
         frame.graphicsMode == frame_.graphicsMode &&
         std::memcmp(frame.palette, palette_.data(), kPaletteBytes) == 0 &&
         std::memcmp(frame.pixels, pixels_.data(), PixelCount(frame)) == 0;
}

}  // namespace host::record
