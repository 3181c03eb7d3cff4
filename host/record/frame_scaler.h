// Brings a VGA frame (320 x 200 in mode 13h, 720 x 400 in text mode) to the
// video's picture size without blurring its pixels: in effect each pixel is
// first repeated to the smallest whole multiple at least as large as the
// target on each axis (1600 x 1200 for 320 x 200 to 1440 x 1080), and that
// picture is then scaled down smoothly, each target pixel the average of the
// area it covers. Every VGA pixel thus covers the same area, and colours
// blend only where a VGA pixel's edge falls inside a target pixel, so the
// pixels stay crisp and even at any size. Both pictures filled the 4:3
// monitor; a 4:3 target gives their pixels that shape.
//
// The repeated picture is never made: both steps are linear, so they fold
// into one set of weights per target column and row, applied to the VGA
// pixels directly (a horizontal pass over the source rows, then a vertical
// one). Scaling the 1600 x 1200 picture itself costs several times as much.
// The weights are made once for each frame size that comes.
//
// The frame fills the area of its shape inside the video's picture (see
// picture_area.h); the rest of the picture is black. With scanlines, each
// row of a 200-line picture is then darkened by the profile of
// scanline_profile.h, the same rows in every plane.
//
// The planes hold BT.709 YUV for the players of every kind, or, for the
// lossless picture, the RGB colours themselves in H.264's order for them
// (green, blue, red), which decode to exactly these pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/core/recording_request.h"
#include "host/core/picture_area.h"
#include "platform/machine/host_sink.h"

struct AVFrame;

namespace host::record {

// The weights of one axis: target pixel i is the sum over its taps of
// weight x source value, the weights of each pixel adding up to kWeightOne.
class AxisWeights {
 public:
  static constexpr int kWeightBits = 14;
  static constexpr int32_t kWeightOne = 1 << kWeightBits;

  // source pixels, each repeated `repeat` times, averaged down to target.
  AxisWeights(int source, int repeat, int target);

  int Target() const { return static_cast<int>(first_.size()); }
  int MostTaps() const;
  int First(int i) const { return first_[static_cast<size_t>(i)]; }  // first source pixel
  int Taps(int i) const { return taps_[static_cast<size_t>(i)]; }
  const int32_t* Weights(int i) const { return weights_.data() + offset_[static_cast<size_t>(i)]; }

 private:
  std::vector<int> first_;
  std::vector<int> taps_;
  std::vector<size_t> offset_;
  std::vector<int32_t> weights_;
};

// The smallest whole multiple of source that is at least target.
int RepeatFor(int source, int target);

// What the three planes hold: Y, Cb and Cr with the chroma halved both ways
// or at full size, or G, B and R at full size.
enum class PlaneColours { kYuv420, kYuv444, kGbr };

struct ScalerSettings {
  PictureAspect aspect = PictureAspect::k4x3;
  PlaneColours colours = PlaneColours::kYuv420;
  bool scanlines = false;
};

class FrameScaler {
 public:
  // width, height: the video's picture, even, as 4:2:0 needs.
  FrameScaler(int width, int height, PictureAspect aspect = PictureAspect::k4x3,
              ChromaFormat chroma = ChromaFormat::k420);
  FrameScaler(int width, int height, const ScalerSettings& settings);

  // target: an allocated frame of the scaler's size with three planes of
  // the scaler's colours. YUV is BT.709 in limited range, the convention
  // for HD video; RGB is in full range.
  void Scale(const machine::VgaFrame& frame, AVFrame& target);

  // Where a frame of that size goes in the picture, in luma pixels.
  PictureArea AreaFor(int sourceWidth, int sourceHeight) { return PlanesFor(sourceWidth, sourceHeight).area; }

 private:
  // An axis whose target pixels each take one or two source pixels (the
  // usual case: the picture grows), as the first one and its weight out of
  // 256; the second one takes the rest.
  struct Pairs {
    bool usable = false;
    std::vector<uint16_t> first;
    std::vector<uint16_t> weight;
  };
  static Pairs PairsOf(const AxisWeights& axis);

  struct Plane {
    // The source scaled to width x height, its pixel edges where they fall
    // on a picture of edgeWidth x edgeHeight (the luma's, for chroma).
    Plane(int sourceWidth, int sourceHeight, int width, int height, int edgeWidth, int edgeHeight);
    int sourceWidth;
    int sourceHeight;
    AxisWeights columns;
    AxisWeights rows;
    Pairs columnPairs;
    Pairs rowPairs;
    std::vector<uint16_t> across;   // the source rows scaled across, 8 fraction bits
    std::vector<int32_t> sums;      // one target row being summed
    std::vector<uint16_t> colours;  // one source row's colours, the last one twice
    std::vector<uint16_t> rowLevels;  // each target row's scanline brightness; empty: none
  };
  // Y, Cb and Cr (at half size each way in 4:2:0) for one source size.
  struct Planes {
    Planes(int sourceWidth, int sourceHeight, PictureArea area, bool halfChroma);
    PictureArea area;
    Plane plane[3];
  };
  Planes& PlanesFor(int sourceWidth, int sourceHeight);
  static void ScaleAcross(Plane& plane, const uint8_t* pixels, const uint8_t colour[256]);
  static void ScaleDown(Plane& plane, uint8_t* out, int stride);
  static void DarkenRows(const Plane& plane, uint8_t black, uint8_t* out, int stride);
  // Blacks out the plane around the area, where the scaling does not write.
  void FillAround(const PictureArea& area, uint8_t black, uint8_t* plane, int stride, int divide) const;

  int width_;
  int height_;
  ScalerSettings settings_;
  bool halfChroma_;
  std::vector<std::unique_ptr<Planes>> planes_;  // by source size, as they came
};

}  // namespace host::record
