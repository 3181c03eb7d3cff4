/*
 * Claims a directory for one run's numbered pictures. Open creates it if needed, locks it, and
 * only then looks for frames of an earlier run, which it either refuses or removes. The descriptor
 * stays open for the object's lifetime because the lock lasts only as long as it does.
 */
#include "host/record/frame_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <vector>

#include "host/record/output_file.h"

namespace host::record {

namespace {

constexpr size_t kLeastFrameDigits = 6;   // %06 in the names: more from frame 1000000 on
constexpr size_t kTemporaryLetters = 8;   // NAME.XXXXXXXX.part (output_file.cpp)

// Checks the half-open range from..to; an empty range is not a number.
bool AllDigits(const std::string& text, size_t from, size_t to) {
  return from < to && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                                  text.begin() + static_cast<std::ptrdiff_t>(to),
                                  [](char c) { return c >= '0' && c <= '9'; });
}

// The frame names in the folder, sorted; false with errno when it cannot be read.
bool FrameNames(int fd, std::vector<std::string>& names) {
  // closedir also closes the stream's descriptor, so it gets a duplicate and the caller's, which
  // carries the lock, stays open.
  const int listed = dup(fd);
  if (listed < 0) return false;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(listed), &closedir);
  if (!dir) {
    close(listed);
    return false;
  }
  // readdir returns null both at the end and on an error; only errno tells them apart.
  errno = 0;
  while (const dirent* entry = readdir(dir.get())) {
    if (FrameFolder::IsFrameName(entry->d_name)) names.emplace_back(entry->d_name);
  }
  if (errno != 0) return false;
  std::sort(names.begin(), names.end());
  return true;
}

}  // namespace

bool FrameFolder::IsFrameName(const std::string& name) {
  // 000123.png has its dot at 6 and passes, 00123.png at 5 does not; 1000000.png passes too.
  const size_t png = name.find(".png");
  if (png == std::string::npos || png < kLeastFrameDigits || !AllDigits(name, 0, png)) return false;
  const std::string rest = name.substr(png + 4);
  if (rest.empty()) return true;
  const std::string suffix = ".part";
  // 1 + 8 + 5 = 14 characters, as in 000123.png.aB3dE9xZ.part, so unfinished files of an earlier
  // run count as its frames.
  return rest.size() == 1 + kTemporaryLetters + suffix.size() && rest[0] == '.' && rest.ends_with(suffix) &&
         std::all_of(rest.begin() + 1, rest.begin() + 1 + kTemporaryLetters,
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

bool FrameFolder::Open(const std::string& path, bool overwrite, std::string& error) {
  path_ = path;
  struct stat info {};
  // A failed stat is no error here: the path may not exist until mkdir below.
  if (stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
    error = ErrnoMessage("cannot write frames to", path, ENOTDIR);
    return false;
  }
  if (mkdir(path.c_str(), 0777) == 0) {
    // Set only when this call made the directory, so the destructor leaves one that was already
    // there.
    made_ = true;
  } else if (errno != EEXIST) {
    error = ErrnoMessage("cannot create", path, errno);
    return false;
  }
  fd_ = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0 || access(path.c_str(), W_OK | X_OK) != 0) {
    error = ErrnoMessage("cannot write frames to", path, errno);
    return false;
  }
  // Does not wait for the other run; any error but EWOULDBLOCK lets this one go on without a lock.
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    error = "cannot write frames to " + path + ": another run is writing its frames there";
    return false;
  }
  std::vector<std::string> stale;
  if (!FrameNames(fd_, stale)) {
    error = ErrnoMessage("cannot read", path, errno);
    return false;
  }
  if (stale.empty()) return true;
  if (!overwrite) {
    error = "cannot write frames to " + path + ": it holds frames of an earlier run (" + stale.front() +
            (stale.size() > 1 ? " and " + std::to_string(stale.size() - 1) + " more" : std::string()) +
            "); --overwrite removes them first";
    return false;
  }
  for (const std::string& name : stale) {
    // A name already gone is as good as removed; any other error stops here, with the earlier
    // names already deleted.
    if (unlinkat(fd_, name.c_str(), 0) != 0 && errno != ENOENT) {
      error = ErrnoMessage("cannot remove", path + "/" + name, errno);
      return false;
    }
  }
  return true;
}

FrameFolder::~FrameFolder() {
  if (fd_ >= 0) close(fd_);
  // Only an empty folder goes; one with frames (or anything else) stays.
  if (made_) rmdir(path_.c_str());
}

}  // namespace host::record
