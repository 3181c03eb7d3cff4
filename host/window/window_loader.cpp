#include "host/window/window_loader.h"

#include <cstdio>

#include "host/core/host_module.h"
#include "host/core/options.h"

namespace host {

WindowRunEnd RunInWindowModule(const machine::MachineConfig& config, bool fullscreen,
                               const WindowSettings& settings, machine::VirtualTime lingerNs, bool stdoutAsText,
                               const std::atomic<bool>& stop, const std::vector<uint8_t>* song) {
  using Run = void (*)(const machine::MachineConfig*, bool, const WindowSettings*, machine::VirtualTime, bool,
                       const std::atomic<bool>*, const std::vector<uint8_t>*, WindowRunEnd*);
  std::string error;
  auto run = reinterpret_cast<Run>(HostModuleEntry("window", "SammalkuuRunInWindow", error));
  WindowRunEnd end;
  if (run == nullptr) {
    std::fprintf(stderr, "%s: %s\n", kProgramName.data(), error.c_str());
    end.hostError = true;
    return end;
  }
  run(&config, fullscreen, &settings, lingerNs, stdoutAsText, &stop, song, &end);
  return end;
}

std::unique_ptr<machine::HostSink> OpenSpeakerHost(const std::atomic<bool>& stop, std::string& warning,
                                                   std::string& error) {
  using Open = machine::HostSink* (*)(const std::atomic<bool>*, std::string*);
  auto open = reinterpret_cast<Open>(HostModuleEntry("window", "SammalkuuOpenSpeakers", error));
  if (open == nullptr) return nullptr;
  return std::unique_ptr<machine::HostSink>(open(&stop, &warning));
}

}  // namespace host
