/*
 * Fits the picture by comparing cross products in whole numbers: for 1920 x 1080, 5760 exceeds
 * 4320, so the width becomes 1440 and x becomes 240.
 */
#include "host/core/letterbox.h"

namespace host {

namespace {
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;
}  // namespace

PictureRect Letterbox(int outputWidth, int outputHeight) {
  PictureRect rect{0, 0, outputWidth, outputHeight};
  if (outputWidth * kAspectHeight > outputHeight * kAspectWidth) {
    rect.width = outputHeight * kAspectWidth / kAspectHeight;
    rect.x = (outputWidth - rect.width) / 2;
  } else {
    rect.height = outputWidth * kAspectHeight / kAspectWidth;
    rect.y = (outputHeight - rect.height) / 2;
  }
  return rect;
}

}  // namespace host
