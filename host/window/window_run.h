// The whole run in the window, as the program starts it: the one entry
// into the window host, so that the program can leave the window's
// libraries unloaded when it runs headless or records.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "host/core/presentation_parts.h"
#include "host/core/window_settings.h"
#include "platform/machine/machine.h"

namespace host {

struct WindowRunEnd {
  bool hostError = false;   // no window could be opened (said on stderr)
  machine::RunResult result{0, false};
  bool quitByKey = false;   // Esc or Q ended it early
};

// What the window runs: the PC, the final screen's linger, the song in
// place of the built-in one (or nullptr, as RunPresentation takes them),
// the moment to begin at, and the run's timeline (presentation_parts.h),
// measured beforehand with the same configuration.
struct WindowRun {
  machine::MachineConfig config;
  machine::VirtualTime lingerNs = 0;
  const std::vector<uint8_t>* song = nullptr;
  machine::VirtualTime start = 0;
  RunTimeline timeline;
  bool stdoutAsText = false;  // standard output as UTF-8 text (ConsoleHost)
};

// Messages go to stderr as the program's own. stop: set by a signal.
WindowRunEnd RunInWindow(const WindowRun& run, bool fullscreen, const WindowSettings& settings,
                         const std::atomic<bool>& stop);

}  // namespace host
