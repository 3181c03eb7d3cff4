#include "host/core/song_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

namespace {

std::string CannotRead(const std::string& path, const std::string& why) { return "cannot read '" + path + "': " + why; }

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool ReadSongFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  // Opened first and then looked at, so that what is read is what was
  // checked; O_NONBLOCK, so that a FIFO (or a device) put at the name
  // cannot hold the open, before it is refused as not a file.
  const Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.Get() < 0) {
    error = CannotRead(path, std::strerror(errno));
    return false;
  }
  struct stat info {};
  if (fstat(file.Get(), &info) != 0) {
    error = CannotRead(path, std::strerror(errno));
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error = CannotRead(path, S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file");
    return false;
  }
  if (static_cast<uint64_t>(info.st_size) > kModMaxSongBytes) {
    error = "'" + path + "' is " + std::to_string(info.st_size) +
            " bytes: the player holds songs of at most 65535 bytes";
    return false;
  }
  // One byte more than the size: a file that grew since fstat() would be
  // cut silently; it is refused instead.
  bytes.assign(static_cast<size_t>(info.st_size) + 1, 0);
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(file.Get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = CannotRead(path, std::strerror(errno));
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got != static_cast<size_t>(info.st_size)) {
    error = CannotRead(path, "the file changed while it was read");
    return false;
  }
  bytes.resize(got);
  return true;
}

}  // namespace host
