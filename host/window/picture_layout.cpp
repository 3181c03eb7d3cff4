#include "host/window/picture_layout.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace host {

namespace {
constexpr int kBaseWidth = 320;
constexpr int kBaseHeight = 240;
constexpr int kDesktopSharePercent = 80;
}  // namespace

NearestRepeat NearestRepeatFor(int frameWidth, int frameHeight, int outputWidth, int outputHeight) {
  NearestRepeat best{0, 0};
  // How far a picture of x by y repeats is from 4:3, as a fraction of the
  // 4:3 width: |3 w x - 4 h y| / (4 h y), compared without division.
  const auto offNumerator = [&](int x, int y) {
    return std::llabs(3 * int64_t{frameWidth} * x - 4 * int64_t{frameHeight} * y);
  };
  const auto offDenominator = [&](int y) { return 4 * int64_t{frameHeight} * y; };
  for (int y = 1; int64_t{frameHeight} * y <= outputHeight; ++y) {
    for (int x = 1; int64_t{frameWidth} * x <= outputWidth; ++x) {
      if (best.x == 0) {
        best = {x, y};
        continue;
      }
      const int64_t mine = offNumerator(x, y) * offDenominator(best.y);
      const int64_t theirs = offNumerator(best.x, best.y) * offDenominator(y);
      // As close as the best: the taller pixel (the monitor's were taller
      // than wide), then the larger picture.
      const bool taller = int64_t{y} * best.x > int64_t{best.y} * x;
      const bool sameShape = int64_t{y} * best.x == int64_t{best.y} * x;
      if (mine < theirs || (mine == theirs && (taller || (sameShape && x > best.x)))) best = {x, y};
    }
  }
  return best;
}

PictureLayout LayOutPicture(Scaling scaling, int frameWidth, int frameHeight, int outputWidth, int outputHeight) {
  const PictureRect area = Letterbox(outputWidth, outputHeight);
  PictureLayout layout{frameWidth, frameHeight, 1, 1, area};
  if (scaling == Scaling::kSmooth || frameWidth <= 0 || frameHeight <= 0) return layout;
  if (scaling == Scaling::kNearest) {
    const NearestRepeat repeat = NearestRepeatFor(frameWidth, frameHeight, outputWidth, outputHeight);
    // A window smaller than the frame gets the frame, once, scaled down.
    if (repeat.x == 0) return layout;
    layout.repeatX = repeat.x;
    layout.repeatY = repeat.y;
    layout.stageWidth = frameWidth * repeat.x;
    layout.stageHeight = frameHeight * repeat.y;
    layout.target = PictureRect{(outputWidth - layout.stageWidth) / 2, (outputHeight - layout.stageHeight) / 2,
                                layout.stageWidth, layout.stageHeight};
    return layout;
  }
  layout.repeatX = std::max(1, area.width / frameWidth);
  layout.repeatY = std::max(1, area.height / frameHeight);
  layout.stageWidth = frameWidth * layout.repeatX;
  layout.stageHeight = frameHeight * layout.repeatY;
  return layout;
}

int DefaultWindowScale(int desktopWidth, int desktopHeight) {
  // On a 1920 x 1080 desktop the width allows 1536 / 320 = 4 and the height 864 / 240 = 3, so the
  // scale is 3.
  const int byWidth = desktopWidth * kDesktopSharePercent / 100 / kBaseWidth;
  const int byHeight = desktopHeight * kDesktopSharePercent / 100 / kBaseHeight;
  return std::max(1, std::min(byWidth, byHeight));
}

}  // namespace host
