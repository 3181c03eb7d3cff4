// What the asset tests read from the drawing script: the palette entries of a
// named ramp, as 'ramp NAME FIRST COUNT ...' sets them up.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "assets/asset_build_paths.h"

namespace test {

struct RampEntries {
  int first = -1;
  int count = 0;
  bool Holds(int entry) const { return entry >= first && entry < first + count; }
};

inline RampEntries SceneRamp(const std::string& name) {
  std::ifstream in(std::string(SAMMALKUU_ASSET_SOURCE_DIR) + "/pictures/scene.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string command, rampName;
    RampEntries ramp;
    if (words >> command >> rampName >> ramp.first >> ramp.count && command == "ramp" &&
        rampName == name) {
      return ramp;
    }
  }
  return {};
}

}  // namespace test
