#include "host/record/file_calls.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>

namespace host::record {

namespace {

std::atomic<bool> tracing = false;
std::atomic<bool> pretendRefused = false;
std::mutex traceMutex;  // guards traced
std::vector<FileCallRecord> traced;
std::atomic<bool> beforeSyncSet = false;
std::function<void()> beforeSync;  // guarded by traceMutex

void RunBeforeSync() {
  if (!beforeSyncSet.load(std::memory_order_relaxed)) return;
  std::function<void()> action;
  {
    std::lock_guard lock(traceMutex);
    action = std::exchange(beforeSync, nullptr);
    beforeSyncSet.store(false);
  }
  if (action) action();
}

// The call's result, noted when it succeeded.
int Noted(int result, FileCall call, int fd, const std::string& name = {}) {
  if (result >= 0) NoteFileCall(call, call == FileCall::kCreateUnnamed || call == FileCall::kCreateNamed ? result : fd,
                                name);
  return result;
}

std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Whether the process may link a descriptor itself (AT_EMPTY_PATH), which
// takes CAP_DAC_READ_SEARCH.
bool MayLinkDescriptor() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  return (data[CAP_DAC_READ_SEARCH / 32].effective & (1U << (CAP_DAC_READ_SEARCH % 32))) != 0;
}

}  // namespace

bool CanLinkUnnamed(int fd) {
  struct stat direct {};
  struct stat throughProc {};
  const bool throughProcWorks = fstat(fd, &direct) == 0 && stat(ProcPath(fd).c_str(), &throughProc) == 0 &&
                                direct.st_dev == throughProc.st_dev && direct.st_ino == throughProc.st_ino;
  return throughProcWorks || MayLinkDescriptor();
}

void TraceFileCalls(bool on) {
  std::lock_guard lock(traceMutex);
  traced.clear();
  tracing.store(on);
}

std::vector<FileCallRecord> TracedFileCalls() {
  std::lock_guard lock(traceMutex);
  return traced;
}

void NoteFileCall(FileCall call, int fd, const std::string& name) {
  if (!tracing.load(std::memory_order_relaxed)) return;
  std::lock_guard lock(traceMutex);
  traced.push_back({call, fd, name});
}

int CreateUnnamedFile(int directoryFd, mode_t mode) {
  if (pretendRefused.load(std::memory_order_relaxed)) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return Noted(openat(directoryFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode), FileCall::kCreateUnnamed, -1);
}

int CreateNamedFile(int directoryFd, const std::string& name, mode_t mode) {
  // O_EXCL: a name that exists, even as a link, is never written through.
  return Noted(openat(directoryFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode),
               FileCall::kCreateNamed, -1, name);
}

int SyncFile(int fd) {
  RunBeforeSync();
  int code = 0;
  while ((code = fsync(fd)) != 0 && errno == EINTR) {
  }
  return Noted(code, FileCall::kSyncData, fd);
}

int SyncFileSystem(int fd) {
  RunBeforeSync();
  return Noted(syncfs(fd), FileCall::kSyncData, fd);
}

int KeepMode(int fd, uid_t owner, gid_t group, mode_t mode) {
  // Only root may give a file away; a group of one's own any process may
  // set. Best effort: the mode is what matters most, and it comes last,
  // since a change of owner clears set-ID bits.
  if (fchown(fd, owner, group) != 0) {
    [[maybe_unused]] const int groupOnly = fchown(fd, static_cast<uid_t>(-1), group);
  }
  return Noted(fchmod(fd, mode), FileCall::kKeepMode, fd);
}

int LinkFile(int fd, int directoryFd, const std::string& name) {
  int code = linkat(AT_FDCWD, ProcPath(fd).c_str(), directoryFd, name.c_str(), AT_SYMLINK_FOLLOW);
  // No /proc: the descriptor itself, where the process may (CAP_DAC_READ_SEARCH).
  if (code != 0 && errno == ENOENT) code = linkat(fd, "", directoryFd, name.c_str(), AT_EMPTY_PATH);
  return Noted(code, FileCall::kLink, fd, name);
}

int RenameFile(int directoryFd, const std::string& from, const std::string& to) {
  return Noted(renameat(directoryFd, from.c_str(), directoryFd, to.c_str()), FileCall::kRename, -1, to);
}

int SyncDirectory(int directoryFd) { return Noted(fsync(directoryFd), FileCall::kSyncDirectory, directoryFd); }

int RemoveFile(int directoryFd, const std::string& name) {
  return Noted(unlinkat(directoryFd, name.c_str(), 0), FileCall::kRemove, -1, name);
}

void PretendUnnamedFilesRefused(bool refused) { pretendRefused.store(refused); }

void BeforeNextDataSync(std::function<void()> action) {
  std::lock_guard lock(traceMutex);
  beforeSync = std::move(action);
  beforeSyncSet.store(static_cast<bool>(beforeSync));
}

}  // namespace host::record
