#include "host/core/scanline_profile.h"

#include <cmath>
#include <cstdlib>

namespace host {

namespace {

// The profile's bounds as distances from the VGA row's centre, in
// thousandths of its height. The widest gap between screen rows' centres
// and a VGA row's centre over all pictures of 600 rows and more is 0.166,
// and between them and its edges 0.249: each bound keeps a little clear of
// those.
constexpr int64_t kPeakEndPerMille = 170;
constexpr int64_t kDipStartPerMille = 245;

}  // namespace

std::vector<uint16_t> ScanlineLevels(int pictureRows) {
  std::vector<uint16_t> levels;
  if (!ScanlinesFit(pictureRows)) return levels;
  levels.reserve(static_cast<size_t>(pictureRows));
  // Screen row k's centre lies at (2k + 1) x 200 / (2 x rows) VGA rows: its
  // place inside its VGA row is the remainder over 2 x rows, and twice its
  // distance from that row's centre |2 remainder - 2 rows| over 2 x rows.
  const int64_t span = 2 * int64_t{pictureRows};
  for (int64_t k = 0; k < pictureRows; ++k) {
    const int64_t remainder = (2 * k + 1) * kScanlineSourceRows % span;
    const int64_t twiceDistance = std::llabs(2 * remainder - span);  // over span
    // distance / height = twiceDistance / (2 span); in thousandths:
    if (1000 * twiceDistance <= 2 * kPeakEndPerMille * span) {
      levels.push_back(kScanlineFull);
    } else if (1000 * twiceDistance >= 2 * kDipStartPerMille * span) {
      levels.push_back(kScanlineDip);
    } else {
      // A smooth step (3t^2 - 2t^3) between the two; basic arithmetic only,
      // so that every host rounds it alike.
      const double distance = static_cast<double>(twiceDistance) / static_cast<double>(2 * span);
      const double t = (distance * 1000.0 - kPeakEndPerMille) / (kDipStartPerMille - kPeakEndPerMille);
      const double step = t * t * (3.0 - 2.0 * t);
      const double level = kScanlineFull - (kScanlineFull - kScanlineDip) * step;
      levels.push_back(static_cast<uint16_t>(std::lround(level)));
    }
  }
  return levels;
}

}  // namespace host
