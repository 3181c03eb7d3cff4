#include "host/core/song_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/core/song_file_kind.h"

namespace host {

namespace {

// Of a file too long to play, enough to tell what it is.
constexpr size_t kHeadOfLongFile = kModMaxSongBytes;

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

std::string SongFileProblem(std::span<const uint8_t> head, uint64_t fileBytes) {
  if (std::string kind = NotAModSong(head, fileBytes); !kind.empty()) return kind;
  if (fileBytes <= kModMaxSongBytes) return "";
  return std::to_string(fileBytes) +
         " bytes: the player holds songs of at most 65535 bytes, as the presentation's loader reads the song as "
         "one 64 KB segment";
}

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
  const uint64_t size = static_cast<uint64_t>(info.st_size);
  const bool tooLong = size > kModMaxSongBytes;
  // Of a song, one byte more than the size: a file that grew since fstat()
  // would be cut silently; it is refused instead. Of a file too long, its
  // head, to say what it is.
  const size_t wanted = tooLong ? kHeadOfLongFile : static_cast<size_t>(size) + 1;
  bytes.assign(wanted, 0);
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
  if (tooLong ? got != wanted : got != static_cast<size_t>(size)) {
    error = CannotRead(path, "the file changed while it was read");
    return false;
  }
  bytes.resize(got);
  if (const std::string problem = SongFileProblem(bytes, size); !problem.empty()) {
    error = path + ": " + problem;
    return false;
  }
  return true;
}

}  // namespace host
