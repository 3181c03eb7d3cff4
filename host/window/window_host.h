// The window host: the emulated VGA in an SDL2 window and the sound card on
// the speakers, paced to the wall clock. The machine runs on a thread of its
// own and calls the sink there; the window's thread takes the events, keys
// and frames. So a present that waits (for the display, for a busy X
// server) never holds up the sound: the machine keeps the queue filled.
// The machine never sleeps; this host makes its thread wait, in OnFrame,
// while virtual time runs ahead or while paused.
//
// The picture (video_out.h) is the frame of each retrace, shown at its own
// time; the sound (audio_out.h) goes out through a queue a little longer
// than the machine's lead, and each frame is shown when its sound is heard.
// The host's own keys (window_events.h) are handled here; the others are
// handed to the machine when it asks at the next retrace (TakeKeyPresses).
//
// Moving in time: a seek (a key, a click on the time bar) stops the run at
// its next retrace; the function that Run runs then asks TakeSeek for the
// moment and runs the presentation again from there (host/core/seek.h).
// The queued sound is dropped at once, the new run's first frame is shown
// as soon as it comes, the pace starts again from it (no frames rushed
// through to catch up), and its sound rises over a few milliseconds so that
// the cut never clicks. The speed keys restart from the frame shown in the
// same way, at the new speed.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/core/presentation_parts.h"
#include "host/core/window_settings.h"
#include "platform/machine/host_sink.h"
#include "platform/machine/machine.h"

namespace host {

class WindowHost : public machine::HostSink {
 public:
  // A host with its window open, or nullptr with a one-line reason. Without
  // a sound device it still opens, and says so in audioWarning.
  static std::unique_ptr<WindowHost> Open(bool fullscreen, const WindowSettings& settings, std::string& error,
                                          std::string& audioWarning);

  // Runs run (the machine, calling this sink) on its own thread while this
  // thread shows the window, and returns what it returned.
  virtual machine::RunResult Run(const std::function<machine::RunResult()>& run) = 0;
  // True once the window was closed or a quit key pressed: the run ends at
  // the next retrace.
  virtual bool Closed() const = 0;
  // Esc or Q ended the run, not the window's close button.
  virtual bool QuitByKey() const = 0;
  // Lets the sound still in the queue play out, after the program ended.
  virtual void Drain() = 0;
  // The parts and the length of the run, for the time bar and the limits of
  // a seek; before Run.
  virtual void SetTimeline(const RunTimeline& timeline) = 0;
  // On the machine's thread, once a run has returned: true, with the moment
  // to run from, when it stopped for a seek (and the window is open).
  virtual bool TakeSeek(machine::VirtualTime& target) = 0;
};

}  // namespace host
