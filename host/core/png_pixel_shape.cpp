#include "host/core/png_pixel_shape.h"

#include <array>
#include <cstring>
#include <numeric>

namespace host {

namespace {

constexpr int kScreenWidth = 4;
constexpr int kScreenHeight = 3;

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t kIhdrEnd = sizeof kSignature + 4 + 4 + 13 + 4;  // length, type, data, CRC
constexpr uint8_t kUnitUnknown = 0;
constexpr uint8_t kPhysType[4] = {'p', 'H', 'Y', 's'};

// The table of the CRC's byte steps, for the polynomial of ISO 3309 in its
// reflected form.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

void PutBigEndian(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

}  // namespace

uint32_t PngCrc(const uint8_t* bytes, size_t count) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < count; ++i) c = kCrcTable[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

PixelDensity MonitorPixelDensity(int width, int height) {
  // A pixel is (4 / width) wide and (3 / height) tall: as many pixels per
  // unit as the inverse, 3 x width across to 4 x height down.
  const uint32_t across = static_cast<uint32_t>(kScreenHeight) * static_cast<uint32_t>(width);
  const uint32_t down = static_cast<uint32_t>(kScreenWidth) * static_cast<uint32_t>(height);
  const uint32_t common = std::gcd(across, down);
  return {across / common, down / common};
}

bool AddMonitorPixelShape(std::vector<uint8_t>& png, int width, int height) {
  if (png.size() < kIhdrEnd || std::memcmp(png.data(), kSignature, sizeof kSignature) != 0 ||
      std::memcmp(png.data() + 12, "IHDR", 4) != 0) {
    return false;
  }
  const PixelDensity density = MonitorPixelDensity(width, height);
  uint8_t chunk[4 + 4 + 9 + 4] = {};
  PutBigEndian(chunk, 9);
  std::memcpy(chunk + 4, kPhysType, sizeof kPhysType);
  PutBigEndian(chunk + 8, density.across);
  PutBigEndian(chunk + 12, density.down);
  chunk[16] = kUnitUnknown;
  PutBigEndian(chunk + 17, PngCrc(chunk + 4, 4 + 9));
  png.insert(png.begin() + static_cast<std::ptrdiff_t>(kIhdrEnd), std::begin(chunk), std::end(chunk));
  return true;
}

}  // namespace host
