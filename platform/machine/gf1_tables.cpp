/*
 * Fills the gain and pan tables on first request, then turns a volume word and pan attenuation
 * into a linear gain by one subtraction and lookup.
 */
#include "platform/machine/gf1_tables.h"

#include <cmath>

namespace machine {

namespace {

Gf1Tables BuildTables() {
  Gf1Tables tables{};
  tables.gain[0] = 0;
  for (uint32_t level = 1; level < kGf1VolumeLevels; ++level) {
    const uint32_t exponent = level >> 8;
    const uint32_t mantissa = level & 0xFF;
    tables.gain[level] = static_cast<int32_t>((256 + mantissa) << exponent);
  }
  // Stops before the last position, where the ratio is 0 and its logarithm infinite.
  for (uint32_t x = 0; x + 1 < kGf1PanPositions; ++x) {
    const double ratio = static_cast<double>(15 - x) / 15.0;
    tables.panAttenuation[x] = static_cast<int32_t>(std::lround(-128.0 * std::log2(ratio)));
  }
  tables.panAttenuation[kGf1PanPositions - 1] = static_cast<int32_t>(kGf1VolumeLevels - 1);
  return tables;
}

}  // namespace

const Gf1Tables& SharedGf1Tables() {
  static const Gf1Tables tables = BuildTables();
  return tables;
}

int32_t Gf1SideGain(const Gf1Tables& tables, uint16_t volumeWord, int32_t attenuation) {
  // Signed, as attenuation can exceed the level: 100 - 116 gives -16, which must not index the
  // table.
  const int32_t level = static_cast<int32_t>(volumeWord >> 4) - attenuation;
  return level > 0 ? tables.gain[level] : 0;
}

}  // namespace machine
