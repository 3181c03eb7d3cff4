#include "host/record/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace host::record {

namespace {
constexpr const char* kTemporarySuffix = ".part";
}  // namespace

std::string ErrnoMessage(const std::string& what, const std::string& path, int errnoValue) {
  return what + " " + path + ": " + std::strerror(errnoValue);
}

OutputFile::~OutputFile() { Discard(); }

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      writePath_(std::move(other.writePath_)),
      inPlace_(other.inPlace_),
      pending_(std::exchange(other.pending_, false)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Discard();
    path_ = std::move(other.path_);
    writePath_ = std::move(other.writePath_);
    inPlace_ = other.inPlace_;
    pending_ = std::exchange(other.pending_, false);
  }
  return *this;
}

bool OutputFile::Prepare(const std::string& path, std::string& error) {
  Discard();
  path_ = path;
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) {
      error = ErrnoMessage("cannot write", path, EISDIR);
      return false;
    }
    inPlace_ = true;
    writePath_ = path;
  } else {
    inPlace_ = false;
    writePath_ = path + kTemporarySuffix;
  }
  const int flags = O_WRONLY | O_CLOEXEC | (inPlace_ ? 0 : O_CREAT | O_TRUNC);
  const int fd = open(writePath_.c_str(), flags, 0644);
  if (fd < 0) {
    // The temporary name is ours; the reason concerns the user's path.
    error = ErrnoMessage("cannot write", path, errno);
    return false;
  }
  close(fd);
  pending_ = !inPlace_;
  return true;
}

bool OutputFile::Commit(std::string& error) {
  if (!pending_) return true;
  if (rename(writePath_.c_str(), path_.c_str()) != 0) {
    error = ErrnoMessage("cannot write", path_, errno);
    Discard();
    return false;
  }
  pending_ = false;
  return true;
}

void OutputFile::Discard() {
  if (pending_) unlink(writePath_.c_str());
  pending_ = false;
}

bool WriteWholeFile(const std::string& path, const uint8_t* bytes, size_t count,
                    std::string& error) {
  OutputFile file;
  if (!file.Prepare(path, error)) return false;
  const int fd = open(file.WritePath().c_str(), O_WRONLY | O_CLOEXEC | O_TRUNC);
  if (fd < 0) {
    error = ErrnoMessage("cannot write", path, errno);
    return false;
  }
  size_t done = 0;
  while (done < count) {
    const ssize_t n = write(fd, bytes + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = ErrnoMessage("writing", path, errno);
      close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0) {
    error = ErrnoMessage("writing", path, errno);
    return false;
  }
  return file.Commit(error);
}

}  // namespace host::record
