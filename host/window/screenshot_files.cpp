#include "host/window/screenshot_files.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/core/png_pixel_shape.h"

namespace host {

namespace {

constexpr int kMostTries = 1000;

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The picture as PNG bytes; the VGA's own picture with the shape of its
// pixels on the 4:3 monitor, the window's with square ones.
bool EncodePng(const RgbPicture& picture, bool monitorPixels, std::vector<uint8_t>& png, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  png.resize(PNG_IMAGE_PNG_SIZE_MAX(image));
  png_alloc_size_t size = png.size();
  const bool encoded =
      png_image_write_to_memory(&image, png.data(), &size, 0, picture.rgb.data(), picture.width * 3, nullptr) != 0;
  if (!encoded) error = image.message;
  png_image_free(&image);
  if (!encoded) return false;
  png.resize(size);
  if (monitorPixels) AddMonitorPixelShape(png, picture.width, picture.height);
  return true;
}

// Creates path, which must not exist yet, and writes the picture into it.
bool WritePng(const std::string& path, const RgbPicture& picture, bool monitorPixels, std::string& error) {
  std::vector<uint8_t> png;
  if (!EncodePng(picture, monitorPixels, png, error)) {
    error = "cannot write " + path + ": " + error;
    return false;
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < png.size()) {
    const ssize_t n = write(fd, png.data() + done, png.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "cannot write " + path + ": " + std::strerror(n < 0 ? errno : EIO);
      close(fd);
      unlink(path.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    unlink(path.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::string ScreenshotStem(machine::VirtualTime runTime) {
  const uint64_t milliseconds = runTime / 1'000'000;
  char text[48];
  std::snprintf(text, sizeof text, "sammalkuu-%03llu.%03llu", static_cast<unsigned long long>(milliseconds / 1000),
                static_cast<unsigned long long>(milliseconds % 1000));
  return text;
}

bool SaveScreenshots(const std::string& dir, machine::VirtualTime runTime, const RgbPicture& vga,
                     const RgbPicture& window, std::string& names, std::string& error) {
  const std::string base = (dir.empty() || dir.back() == '/' ? dir : dir + "/") + ScreenshotStem(runTime);
  for (int n = 1; n <= kMostTries; ++n) {
    const std::string stem = n == 1 ? base : base + "-" + std::to_string(n);
    const std::string vgaPath = stem + ".png";
    const std::string windowPath = stem + "-window.png";
    if (Exists(vgaPath) || Exists(windowPath)) continue;
    if (!WritePng(vgaPath, vga, true, error)) return false;
    if (!WritePng(windowPath, window, false, error)) {
      unlink(vgaPath.c_str());
      return false;
    }
    names = vgaPath + " and " + windowPath;
    return true;
  }
  error = "cannot write a screenshot: " + base + ".png and " + std::to_string(kMostTries) + " more exist";
  return false;
}

}  // namespace host
