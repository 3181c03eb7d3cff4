// A frame kept past its delivery (the machine's buffers change at the next
// retrace): the frame on display for screenshots and for a camera's frame
// rate, and the frame that a scaled picture or a PNG was made from, so that
// an unchanged frame can reuse that work.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine/host_sink.h"

namespace host::record {

class FrameCopy {
 public:
  FrameCopy() = default;
  // A copy points into its own buffers; a move keeps them.
  FrameCopy(const FrameCopy& other) { *this = other; }
  FrameCopy& operator=(const FrameCopy& other);
  FrameCopy(FrameCopy&&) noexcept = default;
  FrameCopy& operator=(FrameCopy&&) noexcept = default;

  bool Holds() const { return holds_; }
  void Keep(const machine::VgaFrame& frame);
  void Clear() { holds_ = false; }
  // Valid while Holds().
  const machine::VgaFrame& Frame() const { return frame_; }
  // True when frame shows exactly what the kept one showed.
  bool SamePicture(const machine::VgaFrame& frame) const;

 private:
  bool holds_ = false;
  machine::VgaFrame frame_{};
  std::vector<uint8_t> pixels_;
  std::vector<uint8_t> palette_;
};

}  // namespace host::record
