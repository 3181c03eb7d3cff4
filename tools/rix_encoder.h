// Writes a picture in the ColoRIX RIX3 layout that the presentation reads.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tools {

// A RIX3 file of 64778 bytes: header, palette, 320 x 200 pixels stored plainly.
std::vector<uint8_t> EncodeRix(const std::array<uint8_t, 768>& palette,
                               const std::vector<uint8_t>& pixels);

}  // namespace tools
