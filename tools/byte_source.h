// Bytes as the body of a C++ array initialiser, for generated sources.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// "0x52,0x49,..." in lines of 16 values, each line ending with a comma.
std::string ByteArrayBody(const std::vector<uint8_t>& bytes);

}  // namespace tools
