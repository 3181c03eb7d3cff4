// The recorder: a host sink that writes what the display and the card put out
// into files, unpaced and exactly in sync, since both come from one clock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/machine/host_sink.h"

namespace host {

struct RecordingRequest {
  std::string mediaPath;  // .mkv or .mp4 (video with sound) or .wav (sound); empty: none
  std::string framesDir;  // every displayed frame as DIR/NNNNNN.png; empty: none
  struct Screenshot {
    machine::VirtualTime time;  // the frame displayed at that virtual time
    std::string path;
  };
  std::vector<Screenshot> screenshots;
  int videoWidth = 1440;
  int videoHeight = 1080;
};

class Recorder : public machine::HostSink {
 public:
  // Opens every output of the request; nullptr with a one-line reason when
  // one cannot be written.
  static std::unique_ptr<Recorder> Open(const RecordingRequest& request, std::string& error);

  // Finishes every file so that it is complete and playable. False, with a
  // one-line reason, when a write failed; a file that could not be completed
  // is removed rather than left claiming to be whole.
  virtual bool Finish(std::string& error) = 0;

  // True once a write has failed; the run should then stop (StopRequested).
  virtual bool Failed() const = 0;

  virtual uint64_t FramesWritten() const = 0;
};

}  // namespace host
