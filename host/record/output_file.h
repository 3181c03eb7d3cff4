// Where a recorder's file is written while it is being made.
//
// A file is made without a name (O_TMPFILE) in its final name's directory,
// written, synced, and only then given a name: linked straight to the final
// name where that is free, otherwise linked to a fresh temporary name beside
// it and renamed over the final one (a rename is the one way to replace a
// name at once; there is no link that replaces). The directory is synced
// after. A run killed at any moment (SIGKILL, a crash, a power cut) leaves
// nothing: before the link there is no name to leave, and a temporary name
// lives for two system calls. A file replaced this way keeps its mode (and
// its owner, where the process may give it), as the old name's users expect;
// a hard link to the old file keeps the old file, since a new file takes the
// name.
//
// Where the file system refuses O_TMPFILE (vfat, older NFS, a kernel before
// 3.11) or the unnamed file could not be linked (no /proc), the file is made
// under a temporary name of its own from the start, NAME.XXXXXXXX.part,
// created new (O_EXCL|O_NOFOLLOW: never through a link, never shared with
// another run), and renamed the same way; only a kill can leave that one.
// Either way an interrupted or failed recording never leaves a file under the
// name the user asked for that claims to be whole, two runs to one name each
// write their own file (the last to finish wins), and a final name that is a
// symbolic link is replaced as a name, what it pointed to left alone.
//
// A pipe or a character device (/dev/null, /dev/full, a FIFO read by another
// program) is written in place: it cannot be renamed, and there is nothing
// on it to remove. A FIFO is opened only when writing starts, waiting for
// its reader, never by the checks before the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace host::record {

enum class OutputTarget {
  kAnything,      // a file, a FIFO or a character device
  kSeekable,      // a file or a device that can be rewound (its header is completed last)
  kRegularFile,   // a name of ours inside the user's directory: always a file
};

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // drops the file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Makes sure the file can be written: creates the file, unnamed or under
  // its temporary name, or opens the device. False with a one-line reason
  // when it cannot.
  bool Prepare(const std::string& path, OutputTarget target, std::string& error);
  // The descriptor to write to, opening a FIFO first (a signal ends the
  // wait); -1 with a one-line reason when it cannot be opened.
  int Open(std::string& error);

  const std::string& Path() const { return path_; }
  bool InPlace() const { return inPlace_; }
  bool Seekable() const;
  // True while the file has no name at all (not the .part fallback).
  bool Unnamed() const { return unnamed_; }

  // Starts bringing the bytes before end to the disk without waiting for
  // them, so that the sync at the commit has less left to wait for.
  void StartWriteback(uint64_t end);

  // Syncs the complete file and gives it its final name.
  // dataSynced: the caller has already brought the data to the disk (one
  // sync for many files), so the file's own sync is left out, and so is the
  // directory's (a run's thousands of frames: a crash that loses the last
  // few names loses nothing that was whole).
  bool Commit(std::string& error, bool dataSynced = false);
  // Drops what was written of an incomplete file.
  void Discard();

 private:
  bool CreateUnnamed(std::string& error, bool& refused);
  bool CreateNamed(std::string& error);
  bool TakeTemporaryName(std::string& error, const std::function<bool(const std::string&)>& make);
  void KeepModeOfReplaced(bool& replacing);
  bool NameUnnamed(std::string& error, bool replacing);
  bool RenameOverFinal(std::string& error);
  void Close();
  void CloseDirectory();

  std::string path_;
  std::string name_;               // the final name inside the directory
  std::string temporaryName_;      // a name of ours beside it, while one exists
  int directoryFd_ = -1;           // the final name's directory, for every *at call
  int descriptor_ = -1;
  OutputTarget target_ = OutputTarget::kAnything;
  int slot_ = -1;                  // the temporary name's entry for RemoveUnfinishedFiles
  uint64_t writebackFrom_ = 0;     // StartWriteback has been asked for the bytes before
  bool inPlace_ = false;
  bool fifo_ = false;
  bool unnamed_ = false;
};

// Unlinks every temporary name not yet renamed or removed. Safe to call from
// a signal handler: a run that must end at once leaves no partial file.
void RemoveUnfinishedFiles() noexcept;

// Writes a small file (a PNG) whole: unnamed, then named.
bool WriteWholeFile(const std::string& path, OutputTarget target, const uint8_t* bytes, size_t count,
                    std::string& error);

// Writes all the bytes (host::WriteAll), noted in the file call trace;
// false with errno set.
bool WriteAll(int fd, const uint8_t* bytes, size_t count);

// "writing out.wav: No space left on device": the one line of a failed output.
std::string ErrnoMessage(const std::string& what, const std::string& path, int errnoValue);

}  // namespace host::record
