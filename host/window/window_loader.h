// The window and the speakers, from the window module (SDL2), which is
// loaded on the first call: a program that never opens a window never loads
// SDL.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "host/window/speakers.h"
#include "host/window/window_run.h"

namespace host {

// RunInWindow (window_run.h) in the module; a module that cannot be loaded
// is a host error, said on stderr like the window's own.
WindowRunEnd RunInWindowModule(const WindowRun& run, bool fullscreen, const WindowSettings& settings,
                               const std::atomic<bool>& stop);

// What host::SpeakerHost is: the card's sound on the speakers in real time,
// stopping at the next retrace once stop is set. Without a sound device it
// still plays silently, and says why in warning. nullptr, with a one-line
// reason in error, when the module cannot be loaded.
std::unique_ptr<Speakers> OpenSpeakerHost(const std::atomic<bool>& stop, std::string& warning,
                                          std::string& error);

}  // namespace host
