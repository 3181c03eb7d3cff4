#include "host/window/screenshot_files.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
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

std::string CannotWrite(const std::string& path, int errnoValue) {
  return "cannot write " + path + ": " + std::strerror(errnoValue);
}

// Gives the unnamed file behind fd the name path; never replaces one.
bool Link(int fd, const std::string& path) {
  if (linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(fd)).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return true;
  }
  // No /proc: the descriptor itself, where the process may.
  return errno == ENOENT && linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
}

// Writes the picture into a new file of that name, never replacing one: the
// file is made without a name (O_TMPFILE) and linked to it only when whole,
// so that a run killed meanwhile leaves no half picture. Where the file
// system refuses that, it is created under the name and removed again on a
// failure. taken: the name was taken meanwhile.
bool WritePng(const std::string& path, const RgbPicture& picture, bool monitorPixels, std::string& error, bool& taken) {
  taken = false;
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  const bool unnamed = fd >= 0;
  if (!unnamed && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    error = CannotWrite(path, errno);
    return false;
  }
  if (!unnamed) fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    taken = errno == EEXIST;
    error = CannotWrite(path, errno);
    return false;
  }
  const auto drop = [&] {
    close(fd);
    if (!unnamed) unlink(path.c_str());
  };
  // The stream takes a copy of the descriptor: the unnamed file lives as
  // long as one is open, until its link.
  const int streamFd = dup(fd);
  FILE* file = streamFd >= 0 ? fdopen(streamFd, "wb") : nullptr;
  if (file == nullptr) {
    error = CannotWrite(path, errno);
    if (streamFd >= 0) close(streamFd);
    drop();
    return false;
  }
  std::vector<uint8_t> png;
  const bool encoded = EncodePng(picture, monitorPixels, png, error);
  if (!encoded) error = "cannot write " + path + ": " + error;
  const bool written = encoded && std::fwrite(png.data(), 1, png.size(), file) == png.size();
  const int writeErrno = errno;
  const bool closed = std::fclose(file) == 0;
  if (encoded && !written) {
    error = CannotWrite(path, writeErrno);
  } else if (encoded && !closed) {
    error = CannotWrite(path, errno);
  }
  if (!written || !closed) {
    drop();
    return false;
  }
  if (unnamed && !Link(fd, path)) {
    taken = errno == EEXIST;
    error = CannotWrite(path, errno);
    close(fd);
    return false;
  }
  close(fd);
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
  // The rest below a millisecond is cut off: 12345678901 ns becomes 12345 ms and prints as
  // 012.345.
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
    bool taken = false;
    if (!WritePng(vgaPath, vga, true, error, taken)) {
      if (taken) continue;  // by another shot since the look above
      return false;
    }
    if (!WritePng(windowPath, window, false, error, taken)) {
      unlink(vgaPath.c_str());
      if (taken) continue;
      return false;
    }
    names = vgaPath + " and " + windowPath;
    return true;
  }
  error = "cannot write a screenshot: " + base + ".png and " + std::to_string(kMostTries) + " more exist";
  return false;
}

}  // namespace host
