// The drawing language of the pictures: the runner of a script, a list of
// commands, one a line, that set up the shared palette (single entries and
// ramps) and paint shapes (picture_shapes.h) with shading (picture_shading.h)
// onto the two 320 x 200 pictures. Figures get a one-pixel outline in the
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

}  // namespace tools
