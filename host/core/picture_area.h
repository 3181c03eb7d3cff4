// Where a frame goes in the video's picture: the largest area of the
// frame's shape that fits, centred, and black around it, so that no size
// stretches the picture (a 16:9 size gets bars at the sides, a taller one
// above and below). The video's pixels are square, so the area's own
// width:height is the shape the viewer sees.
#pragma once

#include "host/core/recording_request.h"

namespace host {

struct PictureArea {
  int x;
  int y;
  int width;
  int height;
};

// The shape of a frame of sourceWidth x sourceHeight: the monitor's 4:3,
// or for the 320 x 200 mode with square pixels its own 16:10. The text
// screen filled the monitor and keeps 4:3.
struct Shape {
  int width;
  int height;
};
Shape ShapeOf(int sourceWidth, int sourceHeight, PictureAspect aspect);

// On even coordinates and sides, so that 4:2:0 chroma divides it exactly.
PictureArea FitPicture(int width, int height, Shape shape);

}  // namespace host
