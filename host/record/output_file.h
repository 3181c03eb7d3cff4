// Where a recorder's file is written while it is being made.
//
// A file is written under a temporary name of its own beside its final one,
// created new (never through a link, never shared with another run), synced,
// and renamed over the final name only once it is complete: an interrupted or
// failed recording never leaves a file under the name the user asked for that
// claims to be whole, and two runs to one name each write their own file, the
// last to finish winning. A final name that is a link is replaced as a name;
// what it pointed to is left alone.
//
// A pipe or a character device (/dev/null, /dev/full, a FIFO read by another
// program) is written in place: it cannot be renamed, and there is nothing
// on it to remove. A FIFO is opened only when writing starts, waiting for
// its reader, never by the checks before the run.
#pragma once

#include <cstddef>
#include <cstdint>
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
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Makes sure the file can be written: creates the empty temporary file,
  // or opens the device. False with a one-line reason when it cannot.
  bool Prepare(const std::string& path, OutputTarget target, std::string& error);
  // The descriptor to write to, opening a FIFO first (a signal ends the
  // wait); -1 with a one-line reason when it cannot be opened.
  int Open(std::string& error);

  const std::string& Path() const { return path_; }
  bool InPlace() const { return inPlace_; }
  bool Seekable() const;

  // Starts bringing the bytes before end to the disk without waiting for
  // them, so that the sync at the commit has less left to wait for.
  void StartWriteback(uint64_t end);

  // Syncs the complete file and moves it to its final name.
  // dataSynced: the caller has already brought the data to the disk (one
  // sync for many files), so the file's own sync is left out.
  bool Commit(std::string& error, bool dataSynced = false);
  // Removes what was written of an incomplete file.
  void Discard();

 private:
  void Close();

  std::string path_;
  std::string temporaryPath_;
  int descriptor_ = -1;
  OutputTarget target_ = OutputTarget::kAnything;
  int slot_ = -1;  // the temporary name's entry for RemoveUnfinishedFiles
  uint64_t writebackFrom_ = 0;  // StartWriteback has been asked for the bytes before
  bool inPlace_ = false;
  bool fifo_ = false;
};

// Unlinks every temporary file not yet committed or discarded. Safe to call
// from a signal handler: a run that must end at once leaves no partial file.
void RemoveUnfinishedFiles() noexcept;

// Writes a small file (a PNG) whole: to its temporary name, then renamed.
bool WriteWholeFile(const std::string& path, OutputTarget target, const uint8_t* bytes, size_t count,
                    std::string& error);

// Writes all the bytes, again after an interrupted or partial write; false
// with errno set.
bool WriteAll(int fd, const uint8_t* bytes, size_t count);

// "writing out.wav: No space left on device": the one line of a failed output.
std::string ErrnoMessage(const std::string& what, const std::string& path, int errnoValue);

}  // namespace host::record
