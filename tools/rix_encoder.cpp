/*
 * Joins a fixed header, the palette and the pixels into one buffer.
 */
#include "tools/rix_encoder.h"

#include <algorithm>
#include <iterator>

namespace tools {

std::vector<uint8_t> EncodeRix(const std::array<uint8_t, 768>& palette,
                               const std::vector<uint8_t>& pixels) {
  // The size is always given as 320 x 200, low byte first, so pixels should hold 64000 entries: 10
  // + 768 + 64000 = 64778 bytes.
  static constexpr uint8_t kHeader[10] = {'R', 'I', 'X', '3', 320 & 0xff, 320 >> 8, 200, 0, 0xAF, 0x00};
  std::vector<uint8_t> bytes(10 + palette.size() + pixels.size());
  std::copy(std::begin(kHeader), std::end(kHeader), bytes.begin());
  std::copy(palette.begin(), palette.end(), bytes.begin() + 10);
  std::copy(pixels.begin(), pixels.end(), bytes.begin() + 10 + static_cast<std::ptrdiff_t>(palette.size()));
  return bytes;
}

}  // namespace tools
