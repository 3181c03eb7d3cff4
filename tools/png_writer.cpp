/*
 * Builds a complete PNG in memory and writes it out in one go. Rows are copied behind their filter
 * bytes, deflated as one block and wrapped in chunks; the RGB and RGBA entry points differ only in
 * the pixel size and colour type they pass on.
 */
#include "tools/png_writer.h"

#include <zlib.h>

#include "tools/tool_support.h"

namespace tools {
namespace {

// PNG numbers go out high byte first: 320 becomes 00 00 01 40.
void PutWord(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The length counts the data alone, while the checksum covers type and data; that is why start is
// taken after the length is written.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutWord(out, static_cast<uint32_t>(data.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  PutWord(out, static_cast<uint32_t>(crc));
}

constexpr uint8_t kColourRgb = 2;
constexpr uint8_t kColourRgba = 6;

// The pixel vector must hold width x height x bytesPerPixel bytes; its size is not checked here.
void WriteImage(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                int bytesPerPixel, uint8_t colourType) {
  std::vector<uint8_t> raw;
  size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    auto row = rgb.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<size_t>(y));
    raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
  }
  // An upper bound at first; compress2 replaces it with the size really used, to which the buffer
  // is then cut.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
    Fail("cannot compress the preview");
  }
  packed.resize(packedSize);
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> header;
  PutWord(header, static_cast<uint32_t>(width));
  PutWord(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, colourType, 0, 0, 0});  // 8 bits, deflate, no filter, no interlace
  PutChunk(out, "IHDR", header);
  PutChunk(out, "IDAT", packed);
  PutChunk(out, "IEND", {});
  WriteBinaryFile(path, out);
}

}  // namespace

void WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  WriteImage(path, width, height, rgb, 3, kColourRgb);
}

void WriteRgbaPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  WriteImage(path, width, height, rgba, 4, kColourRgba);
}

}  // namespace tools
