// F12's two pictures: the VGA frame at its own size (320 x 200 or
// 720 x 400) and the window's scaled picture, as PNG files in the current
// directory or the one asked for (--screenshot-dir, made with its parents
// when missing), named by the run's virtual time: sammalkuu-012.345.png and
// sammalkuu-012.345-window.png. An existing file is never replaced: a
// second shot at the same time (while paused) gets -2, -3, ... in its name.
// Each file has its name only once it is whole: a kill never leaves half a
// picture. The VGA picture's file gives its pixels the shape they had on the
// 4:3 monitor (png_pixel_shape.h); the window's picture has square pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/timing.h"

namespace host {

struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width x height x 3, row by row
};

// "sammalkuu-012.345": seconds since power-on, to the millisecond.
std::string ScreenshotStem(machine::VirtualTime runTime);

// Writes both pictures into dir, making it first if it is missing; on
// success names says which files, on failure error says why (and no
// half-written file is left).
bool SaveScreenshots(const std::string& dir, machine::VirtualTime runTime, const RgbPicture& vga,
                     const RgbPicture& window, std::string& names, std::string& error);

}  // namespace host
