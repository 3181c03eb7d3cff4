// The window module's entry points: what the programs reach through
// host/window/window_loader.h once they have opened it. Nothing else of the
// module is visible from outside: it carries its own copy of what it runs.
#include <atomic>
#include <string>
#include <vector>

#include "host/window/speaker_host.h"
#include "host/window/window_run.h"

extern "C" {

__attribute__((visibility("default"))) void SammalkuuRunInWindow(const host::WindowRun* run, bool fullscreen,
                                                                 const host::WindowSettings* settings,
                                                                 const std::atomic<bool>* stop,
                                                                 host::WindowRunEnd* end) {
  *end = host::RunInWindow(*run, fullscreen, *settings, *stop);
}

__attribute__((visibility("default"))) host::Speakers* SammalkuuOpenSpeakers(
    const std::atomic<bool>* stop, std::string* warning) {
  return new host::SpeakerHost(*stop, *warning);
}

}  // extern "C"
