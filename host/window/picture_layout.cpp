/*
 * Works out sizes by integer arithmetic alone and keeps no state. The letterboxed area bounds the
 * picture, and the whole multiples are found for each axis on its own.
 */
#include "host/window/picture_layout.h"

#include <algorithm>

namespace host {

namespace {
constexpr int kBaseWidth = 320;
constexpr int kBaseHeight = 240;
constexpr int kDesktopSharePercent = 80;
}  // namespace

PictureLayout LayOutPicture(Scaling scaling, int frameWidth, int frameHeight, int outputWidth, int outputHeight) {
  const PictureRect area = Letterbox(outputWidth, outputHeight);
  PictureLayout layout{frameWidth, frameHeight, 1, 1, area};
  if (scaling == Scaling::kSmooth || frameWidth <= 0 || frameHeight <= 0) return layout;
  // A window smaller than the frame still gets the frame, once, scaled down.
  layout.repeatX = std::max(1, area.width / frameWidth);
  layout.repeatY = std::max(1, area.height / frameHeight);
  layout.stageWidth = frameWidth * layout.repeatX;
  layout.stageHeight = frameHeight * layout.repeatY;
  // A 320 x 200 frame in a 1280 x 960 area repeats 4 x 4 to 1280 x 800 and sits 80 rows down. A
  // stage larger than the area keeps the whole area as its target.
  if (scaling == Scaling::kNearest && layout.stageWidth <= area.width && layout.stageHeight <= area.height) {
    layout.target = PictureRect{area.x + (area.width - layout.stageWidth) / 2,
                                area.y + (area.height - layout.stageHeight) / 2, layout.stageWidth,
                                layout.stageHeight};
  }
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
