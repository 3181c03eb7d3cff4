#include "host/window/screenshot_files.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

namespace {

constexpr int kMostTries = 1000;

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Creates path, which must not exist yet, and writes the picture into it.
bool WritePng(const std::string& path, const RgbPicture& picture, std::string& error) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    close(fd);
    unlink(path.c_str());
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  const bool encoded = png_image_write_to_stdio(&image, file, 0, picture.rgb.data(), picture.width * 3, nullptr) != 0;
  if (!encoded) error = "cannot write " + path + ": " + image.message;
  png_image_free(&image);
  const bool closed = std::fclose(file) == 0;
  if (encoded && !closed) error = "cannot write " + path + ": " + std::strerror(errno);
  if (!encoded || !closed) {
    unlink(path.c_str());
    return false;
  }
  return true;
}

// mkdir -p: each missing directory on the way, as the umask allows.
bool MakeDirectories(const std::string& dir, std::string& error) {
  for (size_t end = dir.find('/', 1);; end = dir.find('/', end + 1)) {
    const std::string part = dir.substr(0, end);
    struct stat status {};
    if (stat(part.c_str(), &status) != 0) {
      if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
        error = "cannot make the directory " + part + ": " + std::strerror(errno);
        return false;
      }
    } else if (!S_ISDIR(status.st_mode)) {
      error = "cannot write a screenshot into " + dir + ": " + part + " is not a directory";
      return false;
    }
    if (end == std::string::npos) return true;
  }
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
  if (!dir.empty() && !MakeDirectories(dir, error)) return false;
  const std::string base = (dir.empty() || dir.back() == '/' ? dir : dir + "/") + ScreenshotStem(runTime);
  for (int n = 1; n <= kMostTries; ++n) {
    const std::string stem = n == 1 ? base : base + "-" + std::to_string(n);
    const std::string vgaPath = stem + ".png";
    const std::string windowPath = stem + "-window.png";
    if (Exists(vgaPath) || Exists(windowPath)) continue;
    if (!WritePng(vgaPath, vga, error)) return false;
    if (!WritePng(windowPath, window, error)) {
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
