#include "host/record/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

#include "host/core/stop_signals.h"

namespace host::record {

namespace {

constexpr const char* kTemporarySuffix = ".part";
constexpr size_t kRandomLetters = 8;
// Enough of the final name to tell whose the temporary file is, short
// enough that any valid final name still leaves room for the rest.
constexpr size_t kMostStemBytes = 200;
constexpr int kCreateAttempts = 100;
constexpr mode_t kFileMode = 0644;
constexpr auto kReaderPollInterval = std::chrono::milliseconds(20);

// The temporary names in use, for a signal handler to remove: fixed, so that
// nothing is allocated or locked on that path. More than a run ever has open
// at once (the video or the sound, a screenshot, the frame files' batches).
constexpr int kUnfinishedSlots = 64;
struct UnfinishedSlot {
  std::atomic<bool> taken;
  std::atomic<bool> live;
  char path[PATH_MAX];
};
// constinit: zero from the start, without a constructor at start-up that
// would touch each slot's page.
constinit UnfinishedSlot unfinished[kUnfinishedSlots] = {};

int ClaimSlot(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kUnfinishedSlots; ++i) {
    bool free = false;
    if (unfinished[i].taken.compare_exchange_strong(free, true)) {
      std::memcpy(unfinished[i].path, path.c_str(), path.size() + 1);
      unfinished[i].live.store(true, std::memory_order_release);
      return i;
    }
  }
  return -1;
}

void ReleaseSlot(int& slot) {
  if (slot < 0) return;
  unfinished[slot].live.store(false, std::memory_order_release);
  unfinished[slot].taken.store(false, std::memory_order_release);
  slot = -1;
}

std::string RandomLetters() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kRandomLetters] = {};
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // Unique enough without the kernel's randomness: O_EXCL catches the rest.
    static std::atomic<uint64_t> counter = 0;
    uint64_t mix = static_cast<uint64_t>(getpid()) * 0x9E3779B97F4A7C15ULL ^
                   static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                   (counter.fetch_add(1) << 40);
    for (unsigned char& b : bytes) {
      mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
      b = static_cast<unsigned char>(mix >> 56);
    }
  }
  std::string text;
  for (unsigned char b : bytes) text += kLetters[b % (sizeof kLetters - 1)];
  return text;
}

// The first bytes of a name, cut before a character rather than inside one.
std::string Stem(const std::string& name) {
  if (name.size() <= kMostStemBytes) return name;
  size_t end = kMostStemBytes;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

}  // namespace

bool WriteAll(int fd, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

std::string ErrnoMessage(const std::string& what, const std::string& path, int errnoValue) {
  return what + " " + path + ": " + std::strerror(errnoValue);
}

void RemoveUnfinishedFiles() noexcept {
  for (UnfinishedSlot& slot : unfinished) {
    if (slot.live.load(std::memory_order_acquire)) unlink(slot.path);
  }
}

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Seekable() const { return descriptor_ >= 0 && lseek(descriptor_, 0, SEEK_CUR) >= 0; }

bool OutputFile::Prepare(const std::string& path, OutputTarget target, std::string& error) {
  Discard();
  path_ = path;
  target_ = target;
  writebackFrom_ = 0;
  inPlace_ = false;
  fifo_ = false;
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      error = ErrnoMessage("cannot write", path, EISDIR);
      return false;
    }
    const bool device = S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode);
    if (device && target != OutputTarget::kRegularFile) {
      inPlace_ = true;
      if (S_ISFIFO(info.st_mode)) {
        if (target == OutputTarget::kSeekable) {
          error = "cannot write " + path + ": a pipe cannot be rewound to complete this kind of file (record .mkv to a pipe)";
          return false;
        }
        // Opened once writing starts: opening it now would wake its reader
        // with an empty file.
        if (access(path.c_str(), W_OK) != 0) {
          error = ErrnoMessage("cannot write", path, errno);
          return false;
        }
        fifo_ = true;
        return true;
      }
      descriptor_ = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (descriptor_ < 0) {
        error = ErrnoMessage("cannot write", path, errno);
        return false;
      }
      if (target == OutputTarget::kSeekable && !Seekable()) {
        error = "cannot write " + path + ": the device cannot be rewound to complete this kind of file";
        Close();
        return false;
      }
      return true;
    }
    if (!device && !S_ISREG(info.st_mode)) {
      error = "cannot write " + path + ": not a file, a pipe or a character device";
      return false;
    }
  }

  const size_t slash = path.rfind('/');
  const std::string directoryPart = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    error = ErrnoMessage("cannot write", path, EISDIR);
    return false;
  }
  // The final name is checked now: the rename at the end would refuse it
  // only after the whole run.
  const long nameMax = pathconf(directoryPart.empty() ? "." : directoryPart.c_str(), _PC_NAME_MAX);
  if (path.size() >= PATH_MAX || name.size() > static_cast<size_t>(nameMax > 0 ? nameMax : NAME_MAX)) {
    error = ErrnoMessage("cannot write", path, ENAMETOOLONG);
    return false;
  }
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    temporaryPath_ = directoryPart + Stem(name) + "." + RandomLetters() + kTemporarySuffix;
    slot_ = ClaimSlot(temporaryPath_);
    if (slot_ < 0) {
      error = "cannot write " + path + ": too many files open at once";
      temporaryPath_.clear();
      return false;
    }
    // O_EXCL: a name that exists, even as a link, is never written through.
    descriptor_ = open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (descriptor_ >= 0) return true;
    const int reason = errno;
    ReleaseSlot(slot_);
    temporaryPath_.clear();
    if (reason != EEXIST) {
      // The temporary name is ours; the reason concerns the user's path.
      error = ErrnoMessage("cannot write", path, reason);
      return false;
    }
  }
  error = ErrnoMessage("cannot write", path, EEXIST);
  return false;
}

int OutputFile::Open(std::string& error) {
  if (descriptor_ >= 0) return descriptor_;
  if (!fifo_) {
    error = ErrnoMessage("cannot write", path_, EBADF);
    return -1;
  }
  // Without a reader the open would block where no signal can end it; the
  // wait is a poll, so that Ctrl+C does.
  for (;;) {
    descriptor_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor_ >= 0) break;
    if (errno != ENXIO && errno != EINTR) {
      error = ErrnoMessage("cannot write", path_, errno);
      return -1;
    }
    if (ReceivedStopSignal() != 0) {
      error = "stopped while waiting for a reader of " + path_;
      return -1;
    }
    std::this_thread::sleep_for(kReaderPollInterval);
  }
  const int flags = fcntl(descriptor_, F_GETFL);
  if (flags < 0 || fcntl(descriptor_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    error = ErrnoMessage("cannot write", path_, errno);
    Close();
    return -1;
  }
  return descriptor_;
}

void OutputFile::Close() {
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
}

void OutputFile::StartWriteback(uint64_t end) {
  if (descriptor_ < 0 || inPlace_ || end <= writebackFrom_) return;
  // Advice only: where it fails, the sync at the commit does all the work.
  sync_file_range(descriptor_, static_cast<off_t>(writebackFrom_), static_cast<off_t>(end - writebackFrom_),
                  SYNC_FILE_RANGE_WRITE);
  writebackFrom_ = end;
}

bool OutputFile::Commit(std::string& error, bool dataSynced) {
  if (inPlace_) {
    const int fd = std::exchange(descriptor_, -1);
    if (fd >= 0 && close(fd) != 0 && errno != EINTR) {
      error = ErrnoMessage("writing", path_, errno);
      return false;
    }
    return true;
  }
  if (temporaryPath_.empty() || descriptor_ < 0) {
    error = ErrnoMessage("writing", path_, EBADF);
    Discard();
    return false;
  }
  // The data reaches the disk before the name points at it: a crash just
  // after the rename must not leave an empty or torn file under it.
  int code = 0;
  while (!dataSynced && (code = fsync(descriptor_)) != 0 && errno == EINTR) {
  }
  if ((code != 0 && errno != EINVAL) || close(std::exchange(descriptor_, -1)) != 0) {
    error = ErrnoMessage("writing", path_, errno);
    Discard();
    return false;
  }
  if (rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
    error = ErrnoMessage("cannot write", path_, errno);
    Discard();
    return false;
  }
  ReleaseSlot(slot_);
  temporaryPath_.clear();
  // And the rename itself, so that the new name survives a crash too; but
  // not after every one of a run's thousands of frames, where a crash that
  // loses the last few names loses nothing that was whole.
  if (target_ == OutputTarget::kRegularFile) return true;
  const size_t slash = path_.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
  const int directoryFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directoryFd >= 0) {
    fsync(directoryFd);
    close(directoryFd);
  }
  return true;
}

void OutputFile::Discard() {
  Close();
  if (!temporaryPath_.empty()) unlink(temporaryPath_.c_str());
  ReleaseSlot(slot_);
  temporaryPath_.clear();
}

bool WriteWholeFile(const std::string& path, OutputTarget target, const uint8_t* bytes, size_t count,
                    std::string& error) {
  OutputFile file;
  if (!file.Prepare(path, target, error)) return false;
  const int fd = file.Open(error);
  if (fd < 0) return false;
  if (!WriteAll(fd, bytes, count)) {
    error = ErrnoMessage("writing", path, errno);
    return false;
  }
  return file.Commit(error);
}

}  // namespace host::record
