#include "host/window/window_run.h"

#include <cstdio>
#include <memory>
#include <string>

#include "host/core/console_host.h"
#include "host/core/fan_out_sink.h"
#include "host/core/options.h"
#include "host/core/runner.h"
#include "host/window/window_host.h"

namespace host {

WindowRunEnd RunInWindow(const machine::MachineConfig& config, bool fullscreen, const WindowSettings& settings,
                         machine::VirtualTime lingerNs, bool stdoutAsText, const std::atomic<bool>& stop,
                         const std::vector<uint8_t>* song) {
  const auto say = [](const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgramName.data(), message.c_str());
  };
  WindowRunEnd end;
  std::string error;
  std::string audioWarning;
  std::unique_ptr<WindowHost> window = WindowHost::Open(fullscreen, settings, error, audioWarning);
  if (!window) {
    say(error);
    end.hostError = true;
    return end;
  }
  if (!audioWarning.empty()) say(audioWarning);
  ConsoleHost console(stdout, &stop, stdoutAsText);
  FanOutSink sink{&console, window.get()};
  end.result = window->Run([&] { return RunPresentation(config, sink, lingerNs, song); });
  if (!end.result.stoppedByHost) window->Drain();
  end.quitByKey = window->QuitByKey();
  return end;
}

}  // namespace host
