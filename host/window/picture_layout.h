// Where and how large the VGA picture is drawn in the window, for each way
// of scaling it. The picture always fills as much of the letterboxed 4:3
// area as the scaling allows:
//
//   sharp    the VGA picture repeated to the largest whole multiple on each
//            axis that fits the 4:3 area (the "stage"), then that scaled
//            smoothly to the whole area: every VGA pixel keeps the same size
//            and only its edges blend
//   nearest  the VGA picture repeated by whole multiples alone, centred,
//            never scaled further: the pair of multiples (one across, one
//            down) that fits the window and comes closest to 4:3, so that
//            the pixels keep as much of the monitor's shape as whole
//            multiples can (5 x 6 for 320 x 200 is exactly 4:3, at
//            1600 x 1200; 4 x 5 in 1920 x 1080 gives 1280 x 1000; 2 x 3 in
//            960 x 720, 640 x 600)
//   smooth   the VGA picture scaled smoothly to the whole area
//
// The size comes from the frame itself: 320 x 200 in mode 13h, 720 x 400 in
// text mode.
#pragma once

#include "host/core/letterbox.h"
#include "host/core/window_settings.h"

namespace host {

struct PictureLayout {
  int stageWidth;   // the whole-multiple picture (sharp, nearest); the frame's own size for smooth
  int stageHeight;
  int repeatX;      // screen pixels per VGA pixel on the stage
  int repeatY;
  PictureRect target;  // where the stage goes in the window
};

PictureLayout LayOutPicture(Scaling scaling, int frameWidth, int frameHeight, int outputWidth, int outputHeight);

// nearest's multiples across and down: of those that fit the output, the
// pair whose picture is off 4:3 by the least share of its width; between
// two as close, the one with the taller pixels, then the larger. {0, 0}
// when even the frame once does not fit.
struct NearestRepeat {
  int x;
  int y;
};
NearestRepeat NearestRepeatFor(int frameWidth, int frameHeight, int outputWidth, int outputHeight);

// The first window size, in multiples of 320 x 240: the largest whole one
// that fits in 80 % of the desktop, at least 1.
int DefaultWindowScale(int desktopWidth, int desktopHeight);

}  // namespace host
