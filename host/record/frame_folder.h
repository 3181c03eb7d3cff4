// The folder that --frames fills, held for one run: made if it is missing
// (its parents are not, as --record makes no directories), locked so that a
// second run into it is refused rather than mixing its frames with this
// one's, and refused when it holds frames of an earlier run (NNNNNN.png, and
// the .part names they had where files are named from the start), unless the
// run may overwrite them; then they are removed first, so that the folder
// ends with one run's frames only. Other files in it are left alone.
//
// The lock is flock on the folder itself: the kernel drops it with the
// process, however that ends, so a killed run never leaves a lock behind (a
// lock file would stay after SIGKILL and refuse every later run, or need a
// guess at whether its owner still lives). Where the file system has no
// such locks, the run goes on without one.
#pragma once

#include <string>

namespace host::record {

class FrameFolder {
 public:
  FrameFolder() = default;
  ~FrameFolder();  // unlocks; removes the folder if this run made it and it stayed empty
  FrameFolder(const FrameFolder&) = delete;
  FrameFolder& operator=(const FrameFolder&) = delete;

  // False with a one-line reason when the folder cannot be made, written or
  // locked, or holds frames that may not be overwritten.
  bool Open(const std::string& path, bool overwrite, std::string& error);

  // Whether a name is one that --frames writes: six or more digits and
  // .png, or such a name's temporary NAME.XXXXXXXX.part.
  static bool IsFrameName(const std::string& name);

 private:
  std::string path_;
  int fd_ = -1;
  bool made_ = false;
};

}  // namespace host::record
