/*
 * Looks up two entry points by name in the window module and calls them through typed pointers,
 * turning a failed lookup into an error result.
 */
#include "host/window/window_loader.h"

#include <cstdio>

#include "host/core/host_module.h"
#include "host/core/options.h"

namespace host {

WindowRunEnd RunInWindowModule(const WindowRun& windowRun, bool fullscreen, const WindowSettings& settings,
                               const std::atomic<bool>& stop) {
  using Run = void (*)(const WindowRun*, bool, const WindowSettings*, const std::atomic<bool>*, WindowRunEnd*);
  std::string error;
  // The cast is unchecked: Run must match the module function's real signature, or the call is
  // undefined.
  auto run = reinterpret_cast<Run>(HostModuleEntry("window", "SammalkuuRunInWindow", error));
  WindowRunEnd end;
  if (run == nullptr) {
    std::fprintf(stderr, "%s: %s\n", kProgramName.data(), error.c_str());
    end.hostError = true;
    return end;
  }
  // The module writes its result into end through the pointer.
  run(&windowRun, fullscreen, &settings, &stop, &end);
  return end;
}

std::unique_ptr<Speakers> OpenSpeakerHost(const std::atomic<bool>& stop, std::string& warning,
                                          std::string& error) {
  using Open = Speakers* (*)(const std::atomic<bool>*, std::string*);
  auto open = reinterpret_cast<Open>(HostModuleEntry("window", "SammalkuuOpenSpeakers", error));
  if (open == nullptr) return nullptr;
  // The unique_ptr takes ownership of the module's raw pointer; stop is passed by address, so it
  // must outlive the speakers.
  return std::unique_ptr<Speakers>(open(&stop, &warning));
}

}  // namespace host
