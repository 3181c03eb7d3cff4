// The window host: the emulated VGA in an SDL2 window and the sound card on
// the speakers, paced to the wall clock. Everything happens on the machine's
// own thread, inside the sink's calls: the machine never sleeps, this host
// sleeps for it when virtual time runs ahead.
//
// The picture (video_out.h) is the frame of each retrace, the sound
// (audio_out.h) goes to the speakers. The sound goes out through a
// queue a little longer than the machine's lead, and each frame is shown when
// its sound is heard. Key presses and releases are handed to the machine
// when it asks at the next retrace (TakeKeyPresses).
#pragma once

#include <memory>
#include <string>

#include "platform/machine/host_sink.h"

namespace host {

class WindowHost : public machine::HostSink {
 public:
  // A host with its window open, or nullptr with a one-line reason. Without
  // a sound device it still opens, and says so in audioWarning.
  static std::unique_ptr<WindowHost> Open(bool fullscreen, std::string& error, std::string& audioWarning);

  // True once the window was closed: the run ends at the next retrace.
  virtual bool Closed() const = 0;
  // Lets the sound still in the queue play out, after the program ended.
  virtual void Drain() = 0;
};

}  // namespace host
