// The host's own messages ("paused", the volume, a saved screenshot) as a
// small picture drawn over the window, never into the VGA picture: the
// BIOS's 8 x 8 font, light on a dark box, so that it reads on any scene.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace host {

struct OverlayPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;  // row by row, alpha in the top byte
};

inline constexpr int kOverlayMargin = 3;  // box pixels around the text

// text: code page 437 bytes, one line.
OverlayPicture DrawOverlayText(std::string_view text);

}  // namespace host
