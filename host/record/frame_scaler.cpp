/*
 * Turns a frame of palette indices into the three planes of a video picture. Scale first makes a
 * table per plane from palette index to plane value, then takes the Planes for the frame's size,
 * which PlanesFor builds once and keeps. Each plane is then blacked out around the picture area,
 * scaled across into a buffer of its own, scaled down from that buffer into the target and, with
 * scanlines, darkened in place. The order matters, as each step reads what the one before left.
 * The buffers belong to the scaler, so one scaler can work on only one frame at a time.
 */
#include "host/record/frame_scaler.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "host/core/scanline_profile.h"
#include "host/record/frame_picture.h"

namespace host::record {

namespace {

// BT.709 luma weights; limited range: Y 16..235, Cb and Cr 16..240.
constexpr double kRedWeight = 0.2126;
constexpr double kBlueWeight = 0.0722;
// Taken as the remainder so that the three weights add up to one and white lands on Y 235.
constexpr double kGreenWeight = 1.0 - kRedWeight - kBlueWeight;

// The horizontal pass keeps 8 bits below the byte, the vertical pass
// rounds them away.
constexpr int kAcrossFractionBits = 8;
constexpr int kAcrossShift = AxisWeights::kWeightBits - kAcrossFractionBits;
// Undoes both scalings at once: 14 weight bits and the 8 fraction bits left by the horizontal
// pass, 22 in all.
constexpr int kDownShift = AxisWeights::kWeightBits + kAcrossFractionBits;

// A pair's weights, out of 256: the products stay within 16 bits across
// and 32 bits down.
constexpr int kPairWeightBits = 8;
constexpr uint32_t kPairWeightOne = 1u << kPairWeightBits;
static_assert(kAcrossFractionBits == kPairWeightBits, "a pair's sum across is its colour with 8 fraction bits");

// Clamps before rounding, since a value outside 0..255 would wrap in the cast.
uint8_t ToByte(double value) { return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 255.0))); }

}  // namespace

// Rounds the quotient up: 320 to 1440 gives 1759 / 320 = 5, and a target smaller than the source
// gives 1.
int RepeatFor(int source, int target) { return std::max(1, (target + source - 1) / source); }

// For 320 to 1440 the repeat is 5, length 1600 and pixelSpan 7200. Target pixel 0 covers 0..1600,
// inside source pixel 0, so it has one tap. Pixel 4 covers 6400..8000 and crosses the edge at
// 7200: 800 units on each side, two taps of 8192.
AxisWeights::AxisWeights(int source, int repeat, int target) {
  // In units of the repeated picture: target pixel i covers
  // [i L / target, (i + 1) L / target) with L = source x repeat, and source
  // pixel j covers [j repeat, (j + 1) repeat). Everything is scaled by target
  // so that the bounds are whole numbers.
  const int64_t length = int64_t{source} * repeat;
  const int64_t pixelSpan = int64_t{repeat} * target;  // one source pixel
  for (int i = 0; i < target; ++i) {
    const int64_t begin = i * length;
    const int64_t end = (i + 1) * length;
    const int firstPixel = static_cast<int>(begin / pixelSpan);
    // The end is exclusive. Without the - 1, a target pixel that ends exactly on a source edge
    // would get another tap with no overlap, past the source's end for the last one.
    const int lastPixel = static_cast<int>((end - 1) / pixelSpan);
    first_.push_back(firstPixel);
    taps_.push_back(lastPixel - firstPixel + 1);
    offset_.push_back(weights_.size());
    int32_t given = 0;
    for (int j = firstPixel; j <= lastPixel; ++j) {
      const int64_t overlap = std::min(end, (j + 1) * pixelSpan) - std::max(begin, j * pixelSpan);
      int32_t weight = static_cast<int32_t>((overlap * kWeightOne + length / 2) / length);
      // This keeps each sum at exactly kWeightOne, so that a flat colour passes through unchanged
      // and the sums cannot exceed their range.
      if (j == lastPixel) weight = kWeightOne - given;  // the rounding goes to the last tap
      given += weight;
      weights_.push_back(weight);
    }
  }
}

int AxisWeights::MostTaps() const { return taps_.empty() ? 0 : *std::max_element(taps_.begin(), taps_.end()); }

// Pairs stay unusable if even one target pixel needs three taps, which can happen only when the
// axis shrinks; both passes then fall back to the full weights.
FrameScaler::Pairs FrameScaler::PairsOf(const AxisWeights& axis) {
  Pairs pairs;
  if (axis.MostTaps() > 2) return pairs;
  constexpr int32_t kToPairWeight = AxisWeights::kWeightOne / kPairWeightOne;
  for (int i = 0; i < axis.Target(); ++i) {
    pairs.first.push_back(static_cast<uint16_t>(axis.First(i)));
    // Rounds from 14 bits to 8. For 200 rows to 1080, target row 5 has weights 6554 and 9830; the
    // first becomes 6586 / 64 = 102, and the second is later taken as 256 - 102 = 154.
    const int32_t weight = (axis.Weights(i)[0] + kToPairWeight / 2) / kToPairWeight;
    pairs.weight.push_back(static_cast<uint16_t>(axis.Taps(i) == 1 ? kPairWeightOne : weight));
  }
  pairs.usable = true;
  return pairs;
}

// Members are initialised in the order the struct declares them, so columns and rows must stay
// declared before the pairs and buffers that are computed from them.
FrameScaler::Plane::Plane(int sourceW, int sourceH, int width, int height, int edgeWidth, int edgeHeight)
    : sourceWidth(sourceW),
      sourceHeight(sourceH),
      columns(sourceW, RepeatFor(sourceW, edgeWidth), width),
      rows(sourceH, RepeatFor(sourceH, edgeHeight), height),
      columnPairs(PairsOf(columns)),
      rowPairs(PairsOf(rows)),
      across(static_cast<size_t>(sourceH) * static_cast<size_t>(columns.Target())),
      sums(static_cast<size_t>(columns.Target())),
      colours(static_cast<size_t>(sourceW) + 1) {}

// The chroma planes take their repeats from the luma's size, so that their
// pixel edges fall where the luma's do.
FrameScaler::Planes::Planes(int sourceWidth, int sourceHeight, PictureArea a, bool halfChroma)
    : area(a),
      plane{Plane(sourceWidth, sourceHeight, a.width, a.height, a.width, a.height),
            Plane(sourceWidth, sourceHeight, halfChroma ? a.width / 2 : a.width, halfChroma ? a.height / 2 : a.height,
                  a.width, a.height),
            Plane(sourceWidth, sourceHeight, halfChroma ? a.width / 2 : a.width, halfChroma ? a.height / 2 : a.height,
                  a.width, a.height)} {}

FrameScaler::FrameScaler(int width, int height, PictureAspect aspect, ChromaFormat chroma)
    : FrameScaler(width, height,
                  ScalerSettings{aspect, chroma == ChromaFormat::k420 ? PlaneColours::kYuv420 : PlaneColours::kYuv444,
                                 false}) {}

FrameScaler::FrameScaler(int width, int height, const ScalerSettings& settings)
    : width_(width), height_(height), settings_(settings), halfChroma_(settings.colours == PlaneColours::kYuv420) {
  assert(width % 2 == 0 && height % 2 == 0);
  // Builds the tables for the usual frame size up front; other sizes get theirs when their first
  // frame comes.
  PlanesFor(machine::kFrameWidth, machine::kFrameHeight);
}

// Entries are never removed and each is held by pointer, so a returned reference stays valid when
// a later size makes the vector grow.
FrameScaler::Planes& FrameScaler::PlanesFor(int sourceWidth, int sourceHeight) {
  for (const auto& planes : planes_) {
    if (planes->plane[0].sourceWidth == sourceWidth && planes->plane[0].sourceHeight == sourceHeight) {
      return *planes;
    }
  }
  const PictureArea area = FitPicture(width_, height_, ShapeOf(sourceWidth, sourceHeight, settings_.aspect));
  Planes& planes = *planes_.emplace_back(std::make_unique<Planes>(sourceWidth, sourceHeight, area, halfChroma_));
  // Frames of another height keep rowLevels empty, which DarkenRows takes as nothing to do.
  if (settings_.scanlines && sourceHeight == kScanlineSourceRows) {
    const std::vector<uint16_t> levels = ScanlineLevels(area.height);
    for (size_t p = 0; p < 3; ++p) {
      if (levels.empty()) break;
      std::vector<uint16_t>& rows = planes.plane[p].rowLevels;
      if (p == 0 || !halfChroma_) {
        rows = levels;
        continue;
      }
      // A halved chroma row lies under two luma rows: their mean.
      for (size_t y = 0; y + 1 < levels.size(); y += 2) {
        rows.push_back(static_cast<uint16_t>((levels[y] + levels[y + 1] + 1) / 2));
      }
    }
  }
  return planes;
}

// divide is 2 for a halved chroma plane and 1 otherwise. An area 1440 wide at x 240 in a 1920
// picture leaves columns 120 to 839 of a 960-wide chroma plane untouched.
void FrameScaler::FillAround(const PictureArea& area, uint8_t black, uint8_t* plane, int stride, int divide) const {
  const size_t width = static_cast<size_t>(width_ / divide);
  const int height = height_ / divide;
  const int top = area.y / divide;
  const int bottom = (area.y + area.height) / divide;
  const size_t left = static_cast<size_t>(area.x / divide);
  const size_t right = static_cast<size_t>((area.x + area.width) / divide);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = plane + static_cast<ptrdiff_t>(y) * stride;
    if (y < top || y >= bottom) {
      std::memset(row, black, width);
    } else {
      std::memset(row, black, left);
      std::memset(row + right, black, width - right);
    }
  }
}

void FrameScaler::ScaleAcross(Plane& plane, const uint8_t* pixels, const uint8_t colour[256]) {
  const AxisWeights& columns = plane.columns;
  const size_t width = static_cast<size_t>(columns.Target());
  const int sourceWidth = plane.sourceWidth;
  for (int y = 0; y < plane.sourceHeight; ++y) {
    // The source rows are packed, with no padding between them, unlike the target's rows, which
    // are stride bytes apart.
    const uint8_t* indices = pixels + static_cast<size_t>(y) * static_cast<size_t>(sourceWidth);
    uint16_t* across = plane.across.data() + static_cast<size_t>(y) * width;
    if (plane.columnPairs.usable) {
      // The row's colours once, with the last repeated for a pair's second.
      uint16_t* colours = plane.colours.data();
      for (int x = 0; x < sourceWidth; ++x) colours[x] = colour[indices[x]];
      // A target pixel lying wholly in the last source pixel still reads a second value. Its
      // weight is 0, but the read must stay inside the buffer.
      colours[sourceWidth] = colours[sourceWidth - 1];
      const uint16_t* first = plane.columnPairs.first.data();
      const uint16_t* weight = plane.columnPairs.weight.data();
      for (size_t x = 0; x < width; ++x) {
        const uint16_t* pair = colours + first[x];
        // At most 255 x 256 = 65280, so the sum fits 16 bits and already carries its 8 fraction
        // bits without a shift.
        across[x] = static_cast<uint16_t>(pair[0] * weight[x] + pair[1] * (kPairWeightOne - weight[x]));
      }
      continue;
    }
    for (int x = 0; x < columns.Target(); ++x) {
      const uint8_t* source = indices + columns.First(x);
      const int32_t* weights = columns.Weights(x);
      int32_t sum = 0;
      for (int t = 0; t < columns.Taps(x); ++t) sum += weights[t] * colour[source[t]];
      // Adds half of the last kept bit before shifting 14 weight bits down to 8; the largest
      // result is again 65280, the same scale as the pair path's.
      across[x] = static_cast<uint16_t>((sum + (1 << (kAcrossShift - 1))) >> kAcrossShift);
    }
  }
}

void FrameScaler::ScaleDown(Plane& plane, uint8_t* out, int stride) {
  const AxisWeights& rows = plane.rows;
  const size_t width = static_cast<size_t>(plane.columns.Target());
  // Clamped to the last source row for the same reason as the repeated colour: a pair's second row
  // is read even where its weight is 0.
  const auto acrossRow = [&](size_t row) {
    return plane.across.data() + std::min<size_t>(row, static_cast<size_t>(plane.sourceHeight) - 1) * width;
  };
  const uint8_t* previous = nullptr;  // the last row made from one VGA row alone
  int previousSource = -1;
  for (int y = 0; y < rows.Target(); ++y) {
    uint8_t* row = out + static_cast<ptrdiff_t>(y) * stride;
    // Rows made from the same single source row are identical. For 200 rows to 1080, target rows 0
    // to 4 all lie in source row 0, so four of them are copies, and row 5 is the first blend.
    if (rows.Taps(y) == 1 && rows.First(y) == previousSource) {
      std::copy_n(previous, width, row);
      continue;
    }
    if (plane.rowPairs.usable) {
      const uint16_t* a = acrossRow(static_cast<size_t>(rows.First(y)));
      const uint16_t* b = acrossRow(static_cast<size_t>(rows.First(y)) + 1);
      const uint32_t wa = plane.rowPairs.weight[static_cast<size_t>(y)];
      const uint32_t wb = kPairWeightOne - wa;
      constexpr uint32_t kHalf = 1u << (kAcrossFractionBits + kPairWeightBits - 1);
      for (size_t x = 0; x < width; ++x) {
        row[x] = static_cast<uint8_t>((a[x] * wa + b[x] * wb + kHalf) >> (kAcrossFractionBits + kPairWeightBits));
      }
    } else {
      int32_t* sums = plane.sums.data();
      // Starting from half of the final unit makes the shift below round to nearest. The largest
      // sum, 65280 x 16384 plus this half, stays below 2^31.
      std::fill(plane.sums.begin(), plane.sums.end(), 1 << (kDownShift - 1));
      const int32_t* weights = rows.Weights(y);
      for (int t = 0; t < rows.Taps(y); ++t) {
        const uint16_t* across = acrossRow(static_cast<size_t>(rows.First(y) + t));
        const int32_t weight = weights[t];
        for (size_t x = 0; x < width; ++x) sums[x] += weight * across[x];
      }
      for (size_t x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(sums[x] >> kDownShift);
    }
    if (rows.Taps(y) == 1) {
      previous = row;
      previousSource = rows.First(y);
    }
  }
}

static_assert(kScanlineFull == 256, "DarkenRows divides by shifting");

// Works on rows already in the target. With black 16 and level 128, a value of 235 gives (235 x
// 128 + 2176) >> 8 = 126, halfway to black, while 16 stays 16.
void FrameScaler::DarkenRows(const Plane& plane, uint8_t black, uint8_t* out, int stride) {
  const size_t width = static_cast<size_t>(plane.columns.Target());
  const uint32_t blackShare = black;
  for (size_t y = 0; y < plane.rowLevels.size(); ++y) {
    const uint32_t level = plane.rowLevels[y];
    if (level == kScanlineFull) continue;
    // Towards the plane's black: the colour's distance from it times the level.
    const uint32_t offset = blackShare * (kScanlineFull - level) + kScanlineFull / 2;
    uint8_t* row = out + static_cast<ptrdiff_t>(y) * stride;
    for (size_t x = 0; x < width; ++x) row[x] = static_cast<uint8_t>((row[x] * level + offset) >> 8);
  }
}

void FrameScaler::Scale(const machine::VgaFrame& frame, AVFrame& target) {
  // The palette in the video's colours, once a frame instead of per pixel.
  const DisplayPalette palette = MakeDisplayPalette(frame);
  uint8_t planeColour[3][256];
  const bool rgb = settings_.colours == PlaneColours::kGbr;
  for (size_t i = 0; i < 256 && rgb; ++i) {
    // The palette is stored red, green, blue, so the offsets 1, 2, 0 put green, blue and red into
    // planes 0, 1 and 2.
    planeColour[0][i] = palette[3 * i + 1];
    planeColour[1][i] = palette[3 * i + 2];
    planeColour[2][i] = palette[3 * i];
  }
  for (size_t i = 0; i < 256 && !rgb; ++i) {
    const double r = palette[3 * i] / 255.0;
    const double g = palette[3 * i + 1] / 255.0;
    const double b = palette[3 * i + 2] / 255.0;
    const double y = kRedWeight * r + kGreenWeight * g + kBlueWeight * b;
    planeColour[0][i] = ToByte(16.0 + 219.0 * y);
    // b - y reaches at most 1 - kBlueWeight either way, so the division brings it to -0.5..0.5:
    // pure blue gives 128 + 112 = 240, and any grey gives 128.
    planeColour[1][i] = ToByte(128.0 + 224.0 * (b - y) / (2.0 * (1.0 - kBlueWeight)));
    planeColour[2][i] = ToByte(128.0 + 224.0 * (r - y) / (2.0 * (1.0 - kRedWeight)));
  }
  Planes& planes = PlanesFor(frame.width, frame.height);
  static constexpr uint8_t kYuvBlack[3] = {16, 128, 128};
  static constexpr uint8_t kRgbBlack[3] = {0, 0, 0};
  const uint8_t* black = rgb ? kRgbBlack : kYuvBlack;
  for (size_t p = 0; p < 3; ++p) {
    const int divide = p > 0 && halfChroma_ ? 2 : 1;
    const PictureArea& area = planes.area;
    // Done for every frame, because the target may still hold a picture whose area was different.
    FillAround(area, black[p], target.data[p], target.linesize[p], divide);
    uint8_t* corner = target.data[p] + static_cast<ptrdiff_t>(area.y / divide) * target.linesize[p] + area.x / divide;
    ScaleAcross(planes.plane[p], frame.pixels, planeColour[p]);
    ScaleDown(planes.plane[p], corner, target.linesize[p]);
    // Must wait until the whole plane is scaled: ScaleDown copies earlier target rows, and would
    // copy darkened ones if the two were interleaved.
    DarkenRows(planes.plane[p], black[p], corner, target.linesize[p]);
  }
}

}  // namespace host::record
