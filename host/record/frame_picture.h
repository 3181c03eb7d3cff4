// A displayed VGA frame as the eye sees it: the DAC's 6-bit components
// widened to 8 bits, at the frame's own size (320 x 200 in mode 13h,
// 720 x 400 in text mode).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/host_sink.h"
#include "platform/machine/vga_dac.h"

namespace host::record {

inline size_t FramePixels(const machine::VgaFrame& frame) {
  return static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
}

// 256 entries of red, green, blue, 0..255.
using DisplayPalette = std::array<uint8_t, 256 * 3>;

using machine::WidenDacComponent;

DisplayPalette MakeDisplayPalette(const machine::VgaFrame& frame);

// The frame as an indexed-colour PNG of its size, in memory, with the shape
// of its pixels on the 4:3 monitor (png_pixel_shape.h). The same frame
// always gives the same bytes.
bool EncodePng(const machine::VgaFrame& frame, std::vector<uint8_t>& png, std::string& error);

}  // namespace host::record
