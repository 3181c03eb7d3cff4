// How the window shows the picture, as the command line asks for it. SDL-free,
// so that the options can be parsed and checked without a display.
#pragma once

namespace host {

enum class Scaling {
  kSharp,    // whole-multiple repetition, then a smooth scale to the 4:3 area
  kNearest,  // whole multiples only, the pair closest to 4:3 that fits, centred
  kSmooth,   // one smooth scale from the VGA picture to the 4:3 area
};

inline constexpr int kMaxWindowScale = 12;  // 3840 x 2880, beyond any desktop of today

struct WindowSettings {
  Scaling scaling = Scaling::kSharp;
  bool scanlines = false;  // the scanline profile (scanline_profile.h) over 200-line pictures
  int windowScale = 0;     // first window size in multiples of 320 x 240; 0 picks by the desktop
};

}  // namespace host
