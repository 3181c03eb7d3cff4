// Minimal PNG output (8-bit RGB or RGBA, one IDAT through zlib) for the
// previews and the icons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// rgb: width x height pixels, three bytes each, top row first.
void WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
// rgba: four bytes a pixel, the alpha not premultiplied.
void WriteRgbaPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace tools
