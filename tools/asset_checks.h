// The checks that a picture or a song must pass to be built into the program.
// Each returns an empty string when the data fits, else what is wrong.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// A RIX3 picture of 320 x 200 with a 256-entry VGA palette, stored plainly.
std::string CheckRixPicture(const std::vector<uint8_t>& bytes);

// A MOD the loader takes: a tag it accepts (or none, for 15 instruments),
// at most 8 channels, order entries below 128, no more than 65535 bytes,
// and every pattern and sample that the header promises.
std::string CheckModule(const std::vector<uint8_t>& bytes);

}  // namespace tools
