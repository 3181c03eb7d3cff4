#include "host/record/frame_picture.h"

#include <png.h>

#include <cstring>

#include "host/core/png_pixel_shape.h"

namespace host::record {

DisplayPalette MakeDisplayPalette(const machine::VgaFrame& frame) {
  DisplayPalette palette{};
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = WidenDacComponent(frame.palette[i]);
  return palette;
}

bool EncodePng(const machine::VgaFrame& frame, std::vector<uint8_t>& png, std::string& error) {
  const DisplayPalette palette = MakeDisplayPalette(frame);

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(frame.width);
  image.height = static_cast<png_uint_32>(frame.height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 256;
  // Frames come by the thousand: twice as fast for a sixth more bytes.
  image.flags = PNG_IMAGE_FLAG_FAST;

  // Sized for the worst case so that one pass compresses the frame.
  png.resize(PNG_IMAGE_PNG_SIZE_MAX(image));
  png_alloc_size_t size = png.size();
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, frame.pixels, frame.width,
                                 palette.data())) {
    error = std::string("encoding a PNG: ") + image.message;
    png_image_free(&image);
    return false;
  }
  png.resize(size);
  png_image_free(&image);
  // Viewers that read it show the frame in the monitor's shape.
  AddMonitorPixelShape(png, frame.width, frame.height);
  return true;
}

}  // namespace host::record
