// Where and how large the VGA picture is drawn in the window, for each way
// of scaling it. The picture always fills as much of the letterboxed 4:3
// area as the scaling allows:
//
//   sharp    the VGA picture repeated to the largest whole multiple on each
//            axis that fits the 4:3 area (the "stage"), then that scaled
//            smoothly to the whole area: every VGA pixel keeps the same size
//            and only its edges blend
//   nearest  the stage itself, centred in the area, never scaled further:
//            only as close to 4:3 as whole multiples allow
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

// The first window size, in multiples of 320 x 240: the largest whole one
// that fits in 80 % of the desktop, at least 1.
int DefaultWindowScale(int desktopWidth, int desktopHeight);

}  // namespace host
