// The shape of a VGA frame's pixels in its PNG file: a pHYs chunk (the PNG
// standard, ISO/IEC 15948, 11.3.5.3) with no unit, which gives the pixels' aspect
// ratio alone, so that a viewer that reads it shows the frame as the
// monitor did. Both of the VGA's pictures filled the 4:3 screen: mode 13h's
// 320 x 200 pixels are 5 wide to 6 tall, the text screen's 720 x 400 are 20
// wide to 27 tall.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

// Pixels per unit across and down: a pixel is 1/across wide and 1/down
// tall. For a picture of width x height on the 4:3 screen, reduced.
struct PixelDensity {
  uint32_t across;
  uint32_t down;
};
PixelDensity MonitorPixelDensity(int width, int height);

// Puts the pHYs chunk for a picture of width x height on the 4:3 screen
// right after the IHDR chunk of the PNG bytes in `png`. False, leaving the
// bytes alone, when they do not begin with a PNG signature and IHDR.
bool AddMonitorPixelShape(std::vector<uint8_t>& png, int width, int height);

// The CRC-32 that closes every PNG chunk (the PNG standard, annex D).
uint32_t PngCrc(const uint8_t* bytes, size_t count);

}  // namespace host
