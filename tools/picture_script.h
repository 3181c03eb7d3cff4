// The drawing language of the pictures. A script is a list of commands, one a
// line, that set up the shared palette (single entries and ramps) and paint
// shaded shapes onto the two 320 x 200 pictures. Shapes are filled from a ramp
// of palette entries: a shading value between 0 and 1 (flat, gradients,
// sphere and cylinder lighting, pillow lighting from the distance to the
// shape's edge, a radial glow) picks the entry, with 4 x 4 ordered dithering
// between neighbouring entries. Figures get a one-pixel outline in the
// darkest entry of the ramp that they border. The full command reference is
// at the top of assets/pictures/scene.txt.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tools {

inline constexpr int kPictureWidth = 320;
inline constexpr int kPictureHeight = 200;

struct PictureSet {
  std::array<uint8_t, 768> palette{};
  std::array<std::vector<uint8_t>, 2> pixels{std::vector<uint8_t>(64000, 0),
                                             std::vector<uint8_t>(64000, 0)};
};

// Runs the script; a fault names the file and line and exits through Fail.
PictureSet RunPictureScript(const std::string& path);

// A RIX3 file of 64778 bytes: header, palette, pixels.
std::vector<uint8_t> EncodeRix(const std::array<uint8_t, 768>& palette,
                               const std::vector<uint8_t>& pixels);

}  // namespace tools
