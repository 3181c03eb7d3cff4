// The file system calls that make an output file safe, each made here and
// noted in a trace that a test can read in the order they were made (as the
// machine's port trace shows a device's accesses): the bytes of every file
// but the newest could be lost by a sync left out or moved after the name,
// and no file's bytes would show it.
//
// The trace is off unless a test turns it on; then each call costs a lock.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace host::record {

enum class FileCall {
  kCreateUnnamed,   // O_TMPFILE in the target's directory
  kCreateNamed,     // a NAME.XXXXXXXX.part of our own, where O_TMPFILE is refused
  kWrite,           // bytes to the file
  kSyncData,        // fsync of the file (or one sync of its file system for a batch)
  kKeepMode,        // the mode (and owner) of the file it replaces
  kLink,            // the unnamed file takes a name
  kRename,          // a temporary name moved over the final one
  kSyncDirectory,   // the directory's entry for the new name on the disk
  kRemove,          // an unfinished file's name removed
};

struct FileCallRecord {
  FileCall call;
  int fd;            // the file's descriptor, or -1
  std::string name;  // the name the call made or used, or empty
};

// Starts a fresh trace (on) or ends it (off).
void TraceFileCalls(bool on);
std::vector<FileCallRecord> TracedFileCalls();
// Notes a call made elsewhere (the writes).
void NoteFileCall(FileCall call, int fd, const std::string& name = {});

// The calls. Each returns what the system call does (a descriptor, or 0;
// -1 with errno set) and is noted when it succeeds.
int CreateUnnamedFile(int directoryFd, mode_t mode);
int CreateNamedFile(int directoryFd, const std::string& name, mode_t mode);  // new, never through a link
int SyncFile(int fd);        // again after EINTR
int SyncFileSystem(int fd);  // the whole file system fd is on, for a batch of files
int KeepMode(int fd, uid_t owner, gid_t group, mode_t mode);  // owner where allowed, then mode
int LinkFile(int fd, int directoryFd, const std::string& name);  // never replaces a name
// Whether LinkFile can name this unnamed file: through /proc/self/fd, or
// the descriptor itself where the process may (CAP_DAC_READ_SEARCH).
bool CanLinkUnnamed(int fd);
int RenameFile(int directoryFd, const std::string& from, const std::string& to);
int SyncDirectory(int directoryFd);
int RemoveFile(int directoryFd, const std::string& name);

// For tests of the fallback: behave as on a file system that refuses
// O_TMPFILE (vfat, older NFS), so that every file is named from the start.
void PretendUnnamedFilesRefused(bool refused);
// For tests of a race: runs action once, just before the next sync of a
// file's data (where another run may take the name that was free a moment
// before). An empty action cancels one not run yet.
void BeforeNextDataSync(std::function<void()> action);

}  // namespace host::record
