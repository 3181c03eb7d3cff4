// How the window shows the picture, as the command line asks for it. SDL-free,
// so that the options can be parsed and checked without a display.
#pragma once

#include <string>

namespace host {

enum class Scaling {
  kSharp,    // whole-multiple repetition, then a smooth scale to the 4:3 area
  kNearest,  // whole multiples only, the pair closest to 4:3 that fits, centred
  kSmooth,   // one smooth scale from the VGA picture to the 4:3 area
};

inline constexpr int kMaxWindowScale = 12;  // 3840 x 2880, beyond any desktop of today
// The window's sound level, from its softest to its loudest (volume.h).
inline constexpr int kLowestVolumeDb = -45;
// Above the card's own level the loudest samples clip; a little headroom
// still helps a quiet song on quiet speakers.
inline constexpr int kHighestVolumeDb = 12;

struct WindowSettings {
  Scaling scaling = Scaling::kSharp;
  bool scanlines = false;  // the scanline profile (scanline_profile.h) over 200-line pictures
  int windowScale = 0;     // first window size in multiples of 320 x 240; 0 picks by the desktop
  int volumeDb = 0;        // the sound's level at the start; the keys go on from it
  std::string screenshotDir;  // where F12 writes; empty: the current directory
  // A line for the viewer over the picture in the run's first seconds (a
  // song whose scene will not end), at most 54 characters to fit the
  // overlay at every window size; empty: none. Not from the command line.
  std::string notice;
};

}  // namespace host
