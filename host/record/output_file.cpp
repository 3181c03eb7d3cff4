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
#include <functional>
#include <thread>
#include <utility>

#include "host/core/descriptor_write.h"
#include "host/core/errno_text.h"
#include "host/core/stop_signals.h"
#include "host/record/file_calls.h"

namespace host::record {

namespace {

constexpr const char* kTemporarySuffix = ".part";
constexpr size_t kRandomLetters = 8;
// Enough of the final name to tell whose the temporary file is, short
// enough that any valid final name still leaves room for the rest.
constexpr size_t kMostStemBytes = 200;
constexpr int kCreateAttempts = 100;
constexpr mode_t kFileMode = 0644;
// What a replaced file's mode gives the new one: its permissions, never a
// set-user-ID or set-group-ID bit (a recording is no program).
constexpr mode_t kKeptModeBits = 0777;
constexpr auto kReaderPollInterval = std::chrono::milliseconds(20);

// The temporary names in use, for a signal handler to remove: fixed, so that
// nothing is allocated or locked on that path. More than a run ever has at
// once (the video or the sound, a screenshot, the frame files' batches where
// files must be named from the start).
constexpr int kUnfinishedSlots = 64;
struct UnfinishedSlot {
  std::atomic<bool> taken;
  std::atomic<bool> live;  // the name exists and is ours
  int directoryFd;
  char name[NAME_MAX + 1];
};
// constinit: zero from the start, without a constructor at start-up that
// would touch each slot's page.
constinit UnfinishedSlot unfinished[kUnfinishedSlots] = {};

// A slot for a name that is about to be made: live only once it is, so that
// a signal never removes a file of that name that is someone else's.
int ClaimSlot(int directoryFd, const std::string& name) {
  if (name.size() > NAME_MAX) return -1;
  for (int i = 0; i < kUnfinishedSlots; ++i) {
    bool free = false;
    if (unfinished[i].taken.compare_exchange_strong(free, true)) {
      unfinished[i].directoryFd = directoryFd;
      std::memcpy(unfinished[i].name, name.c_str(), name.size() + 1);
      return i;
    }
  }
  return -1;
}

void MarkLive(int slot) { unfinished[slot].live.store(true, std::memory_order_release); }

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
  if (!host::WriteAll(fd, bytes, count)) return false;
  NoteFileCall(FileCall::kWrite, fd);
  return true;
}

std::string ErrnoMessage(const std::string& what, const std::string& path, int errnoValue) {
  return what + " " + path + ": " + ErrnoText(errnoValue);
}

void RemoveUnfinishedFiles() noexcept {
  for (UnfinishedSlot& slot : unfinished) {
    if (slot.live.load(std::memory_order_acquire)) unlinkat(slot.directoryFd, slot.name, 0);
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
  if (path.size() >= PATH_MAX) {
    error = ErrnoMessage("cannot write", path, ENAMETOOLONG);
    return false;
  }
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
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  name_ = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name_.empty() || name_ == "." || name_ == "..") {
    error = ErrnoMessage("cannot write", path, EISDIR);
    return false;
  }
  // Every later call is made relative to the directory: the final name's
  // parents may be renamed meanwhile, and no name built from the path can
  // grow past PATH_MAX.
  directoryFd_ = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directoryFd_ < 0 && errno == EACCES) {
    // A directory one may write but not list: no sync of it, but the rest.
    directoryFd_ = open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  if (directoryFd_ < 0) {
    error = ErrnoMessage("cannot write", path, errno);
    return false;
  }
  // The final name is checked now: the link or rename at the end would
  // refuse it only after the whole run.
  const long nameMax = fpathconf(directoryFd_, _PC_NAME_MAX);
  if (name_.size() > static_cast<size_t>(nameMax > 0 ? nameMax : NAME_MAX)) {
    error = ErrnoMessage("cannot write", path, ENAMETOOLONG);
    CloseDirectory();
    return false;
  }
  bool refused = false;
  if (CreateUnnamed(error, refused) || (refused && CreateNamed(error))) return true;
  CloseDirectory();
  return false;
}

bool OutputFile::CreateUnnamed(std::string& error, bool& refused) {
  const int fd = CreateUnnamedFile(directoryFd_, kFileMode);
  if (fd < 0) {
    // The file system's or the kernel's refusal of O_TMPFILE (EISDIR from a
    // kernel that does not know it); anything else concerns the directory.
    refused = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
    if (!refused) error = ErrnoMessage("cannot write", path_, errno);
    return false;
  }
  // Without a way to name it later, the file would be lost at the end.
  if (!CanLinkUnnamed(fd)) {
    close(fd);
    refused = true;
    return false;
  }
  descriptor_ = fd;
  unnamed_ = true;
  return true;
}

bool OutputFile::CreateNamed(std::string& error) {
  return TakeTemporaryName(error, [this](const std::string& name) {
    descriptor_ = CreateNamedFile(directoryFd_, name, kFileMode);
    return descriptor_ >= 0;
  });
}

// A fresh NAME.XXXXXXXX.part beside the final name, made by make (false
// with errno); another is tried while the name is taken. Its slot is live
// once it exists, so that a signal removes it.
bool OutputFile::TakeTemporaryName(std::string& error, const std::function<bool(const std::string&)>& make) {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    temporaryName_ = Stem(name_) + "." + RandomLetters() + kTemporarySuffix;
    slot_ = ClaimSlot(directoryFd_, temporaryName_);
    if (slot_ < 0) {
      error = "cannot write " + path_ + ": too many files open at once";
      temporaryName_.clear();
      return false;
    }
    if (make(temporaryName_)) {
      MarkLive(slot_);
      return true;
    }
    const int reason = errno;
    ReleaseSlot(slot_);
    temporaryName_.clear();
    if (reason != EEXIST) {
      // The temporary name is ours; the reason concerns the user's path.
      error = ErrnoMessage("cannot write", path_, reason);
      return false;
    }
  }
  error = ErrnoMessage("cannot write", path_, EEXIST);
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
  // Blocking again: host::WriteAll waits for room itself, and a library
  // that writes to the descriptor expects no EAGAIN.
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

void OutputFile::CloseDirectory() {
  ReleaseSlot(slot_);  // before the descriptor that the slot names goes
  if (directoryFd_ >= 0) close(directoryFd_);
  directoryFd_ = -1;
}

void OutputFile::StartWriteback(uint64_t end) {
  if (descriptor_ < 0 || inPlace_ || end <= writebackFrom_) return;
  // Advice only: where it fails, the sync at the commit does all the work.
  sync_file_range(descriptor_, static_cast<off_t>(writebackFrom_), static_cast<off_t>(end - writebackFrom_),
                  SYNC_FILE_RANGE_WRITE);
  writebackFrom_ = end;
}

// The new file takes the place of the old one for those who use it: its
// permissions, and its owner and group where this process may set them (a
// group of one's own always, another owner only as root).
void OutputFile::KeepModeOfReplaced(bool& replacing) {
  struct stat old {};
  replacing = fstatat(directoryFd_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!replacing || !S_ISREG(old.st_mode)) return;
  KeepMode(descriptor_, old.st_uid, old.st_gid, old.st_mode & kKeptModeBits);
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
  if (descriptor_ < 0 || (!unnamed_ && temporaryName_.empty())) {
    error = ErrnoMessage("writing", path_, EBADF);
    Discard();
    return false;
  }
  // Before the sync, so that the mode reaches the disk with the data.
  bool replacing = false;
  KeepModeOfReplaced(replacing);
  // The data reaches the disk before the name points at it: a crash just
  // after the link or the rename must not leave an empty or torn file.
  if (!dataSynced && SyncFile(descriptor_) != 0 && errno != EINVAL) {
    error = ErrnoMessage("writing", path_, errno);
    Discard();
    return false;
  }
  if (unnamed_) {
    // The descriptor stays open until the file has a name: closed before,
    // it would be gone.
    if (!NameUnnamed(error, replacing)) {
      Discard();
      return false;
    }
    Close();
  } else {
    if (close(std::exchange(descriptor_, -1)) != 0) {
      error = ErrnoMessage("writing", path_, errno);
      Discard();
      return false;
    }
    if (!RenameOverFinal(error)) {
      Discard();
      return false;
    }
  }
  unnamed_ = false;
  // And the name itself, so that it survives a crash too; but not after
  // every one of a run's thousands of frames, where a crash that loses the
  // last few names loses nothing that was whole. (A directory opened only
  // as a path, one that may not be listed, cannot be synced: its name is
  // still there, only less sure to survive a crash.)
  if (target_ != OutputTarget::kRegularFile) host::record::SyncDirectory(directoryFd_);
  CloseDirectory();
  return true;
}

// Straight to the final name where it is free: then no name but the final
// one ever exists. Where it is taken (the file being replaced, a link, a run
// that finished first), a temporary name first and a rename over it: a link
// never replaces a name, a rename does so at once.
bool OutputFile::NameUnnamed(std::string& error, bool replacing) {
  if (!replacing) {
    if (LinkFile(descriptor_, directoryFd_, name_) == 0) return true;
    if (errno != EEXIST) {
      error = ErrnoMessage("cannot write", path_, errno);
      return false;
    }
  }
  return TakeTemporaryName(error,
                           [this](const std::string& name) { return LinkFile(descriptor_, directoryFd_, name) == 0; }) &&
         RenameOverFinal(error);
}

bool OutputFile::RenameOverFinal(std::string& error) {
  if (RenameFile(directoryFd_, temporaryName_, name_) != 0) {
    error = ErrnoMessage("cannot write", path_, errno);
    return false;  // the caller's Discard removes the temporary name
  }
  ReleaseSlot(slot_);
  temporaryName_.clear();
  return true;
}

void OutputFile::Discard() {
  Close();
  if (!temporaryName_.empty() && directoryFd_ >= 0) {
    RemoveFile(directoryFd_, temporaryName_);
  }
  temporaryName_.clear();
  unnamed_ = false;
  CloseDirectory();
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
