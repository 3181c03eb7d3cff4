// A displayed VGA frame as the eye sees it: the DAC's 6-bit components
// widened to 8 bits, and black throughout while the card is in text mode.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/host_sink.h"
#include "platform/machine/vga_dac.h"

namespace host::record {

inline constexpr size_t kFramePixels = size_t{machine::kFrameWidth} * machine::kFrameHeight;

// 256 entries of red, green, blue, 0..255.
using DisplayPalette = std::array<uint8_t, 256 * 3>;

using machine::WidenDacComponent;

DisplayPalette MakeDisplayPalette(const machine::VgaFrame& frame);

// The frame as an indexed-colour 320 x 200 PNG, in memory. The same frame
// always gives the same bytes.
bool EncodePng(const machine::VgaFrame& frame, std::vector<uint8_t>& png, std::string& error);

}  // namespace host::record
