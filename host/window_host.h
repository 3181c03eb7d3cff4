// The window host: the emulated VGA in an SDL2 window and the sound card on
// the speakers, paced to the wall clock. Everything happens on the machine's
// own thread, inside the sink's calls: the machine never sleeps, this host
// sleeps for it when virtual time runs ahead.
//
// The picture is the 320 x 200 frame of each retrace, shown 4:3 (a pixel 1.2
// times taller than wide, as on a VGA monitor) with nearest-neighbour
// scaling, letterboxed in a resizable window. The sound goes out through a
// queue a little longer than the machine's lead, and each frame is shown when
// its sound is heard. A key press or release raises IRQ 1 on the machine.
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
