// Where the 4:3 picture goes in a window of any shape: as large as fits,
// centred, with black bars on the two sides that are too long. A VGA
// monitor shows the 320 x 200 mode on a 4:3 screen, so each pixel is 1.2
// times taller than wide.
#pragma once

namespace host {

struct PictureRect {
  int x;
  int y;
  int width;
  int height;
};

PictureRect Letterbox(int outputWidth, int outputHeight);

}  // namespace host
