// The recorder: a host sink that writes what the display and the card put out
// into files, unpaced and exactly in sync, since both come from one clock.
#pragma once

#include <memory>
#include <string>

#include "host/core/recording_request.h"
#include "platform/machine/host_sink.h"

namespace host {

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

  // The VGA frames handed to the outputs.
  virtual uint64_t FramesWritten() const = 0;
  // The frames in the video file, at its own rate (a camera's 60 fps takes
  // fewer than the VGA's 70); 0 without a video.
  virtual uint64_t VideoFrames() const = 0;
};

}  // namespace host
