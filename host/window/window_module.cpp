// The window module's entry points: what the programs reach through
// host/window/window_loader.h once they have opened it. Nothing else of the
// module is visible from outside: it carries its own copy of what it runs.
#include <atomic>
#include <string>
#include <vector>

#include "host/window/speaker_host.h"
#include "host/window/window_run.h"

extern "C" {

__attribute__((visibility("default"))) void SammalkuuRunInWindow(
    const machine::MachineConfig* config, bool fullscreen, const host::WindowSettings* settings,
    machine::VirtualTime lingerNs, bool stdoutAsText, const std::atomic<bool>* stop, const std::vector<uint8_t>* song,
    host::WindowRunEnd* end) {
  *end = host::RunInWindow(*config, fullscreen, *settings, lingerNs, stdoutAsText, *stop, song);
}

__attribute__((visibility("default"))) machine::HostSink* SammalkuuOpenSpeakers(
    const std::atomic<bool>* stop, std::string* warning) {
  return new host::SpeakerHost(*stop, *warning);
}

}  // extern "C"
