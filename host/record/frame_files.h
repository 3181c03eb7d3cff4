// Every displayed frame as DIR/NNNNNN.png, written by a few threads of their
// own: each file is synced before its rename, and the disk's waits for
// several files at once overlap (the journal commits them together), where
// one after another they would set the pace of the whole run. A stretch of
// unchanged frames is encoded once and its bytes written under every name.
// Files are finished in any order; the first failure stops the work and is
// reported from then on.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/record/frame_copy.h"
#include "platform/machine/host_sink.h"

namespace host::record {

class FrameFiles {
 public:
  explicit FrameFiles(std::string directory);
  ~FrameFiles();  // drops what was not written yet
  FrameFiles(const FrameFiles&) = delete;
  FrameFiles& operator=(const FrameFiles&) = delete;

  // Starts the writers; false with a one-line reason when the system
  // cannot start them (too little memory or too many processes), with none
  // left running.
  bool Start(std::string& error);

  // Queues the frame's file; may wait while the writers are behind. False,
  // with the reason, once a write has failed.
  bool Add(const machine::VgaFrame& frame, std::string& error);
  // Writes everything queued and ends the threads; false with the reason
  // of the first failure.
  bool Finish(std::string& error);
  bool Failed(std::string& error) const;

 private:
  // One picture and the names of the frames that showed it.
  struct Job {
    FrameCopy picture;
    std::vector<std::string> paths;
  };

  void Submit();
  void Work();
  void WorkOrFail();
  void Stop(bool discard);
  void Fail(const std::string& reason);

  std::string directory_;
  std::unique_ptr<Job> pending_;  // the picture on display, still growing
  std::vector<std::thread> workers_;
  mutable std::mutex mutex_;  // guards everything below
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Job>> jobs_;
  bool stopping_ = false;
  bool discard_ = false;
  bool failed_ = false;
  std::string error_;
};

}  // namespace host::record
