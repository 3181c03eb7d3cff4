// Scanlines as a CRT draws them: each of the 200 VGA rows is one beam's
// sweep, bright across its middle and dark towards its edges, and the screen
// rows of a scaled picture take their brightness from where their centre
// lies inside the VGA row they show, as a CRT shader evaluates the beam at
// each pixel's exact position. One profile, the same for every VGA row at
// every scale, in units of the VGA row's own height:
//
//   distance of the screen row's centre     brightness
//   from the VGA row's centre
//   0 .. 0.17                               full (the peak)
//   0.17 .. 0.245                           a smooth step down
//   0.245 .. 0.5 (the edges)                the dip, 9/16 of full
//
// The peak and the dip are wide enough that every VGA row gets at least one
// screen row of each, wherever its edges fall among the screen rows, once a
// VGA row covers 3 screen rows or more (a picture of 600 rows and up). So
// every row shows the same peak and the same dip; only the rows on the step
// differ from one VGA row to the next. With fewer screen rows a VGA row
// cannot show its profile (some would come out all dark or all bright, the
// uneven pattern this replaces), and no scanlines are drawn.
//
// Only the 200-line pictures of mode 13h get scanlines: the 400-line text
// screen had none to see.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

inline constexpr int kScanlineSourceRows = 200;
inline constexpr int kScanlineMinRows = 3 * kScanlineSourceRows;

// Brightness as a multiplier out of kScanlineFull.
inline constexpr uint16_t kScanlineFull = 256;
inline constexpr uint16_t kScanlineDip = 144;

// True when a picture of that many screen rows shows the profile.
inline bool ScanlinesFit(int pictureRows) { return pictureRows >= kScanlineMinRows; }

// The brightness of each screen row of a picture `pictureRows` high that
// shows the 200 VGA rows; empty when the picture is too small for them.
std::vector<uint16_t> ScanlineLevels(int pictureRows);

}  // namespace host
