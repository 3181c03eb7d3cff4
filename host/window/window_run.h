// The whole run in the window, as the program starts it: the one entry
// into the window host, so that the program can leave the window's
// libraries unloaded when it runs headless or records.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "host/core/window_settings.h"
#include "platform/machine/machine.h"

namespace host {

struct WindowRunEnd {
  bool hostError = false;   // no window could be opened (said on stderr)
  machine::RunResult result{0, false};
  bool quitByKey = false;   // Esc or Q ended it early
};

// Messages go to stderr as the program's own. stop: set by a signal.
// lingerNs: how long the final screen stands after the program ends.
// stdoutAsText: standard output gets the DOS bytes as UTF-8 text
// (ConsoleHost). song: the MOD song in place of the built-in one, or
// nullptr (RunPresentation).
WindowRunEnd RunInWindow(const machine::MachineConfig& config, bool fullscreen, const WindowSettings& settings,
                         machine::VirtualTime lingerNs, bool stdoutAsText, const std::atomic<bool>& stop,
                         const std::vector<uint8_t>* song = nullptr);

}  // namespace host
