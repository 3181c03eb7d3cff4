/*
 * Opens the window host, then plays the presentation into a sink that feeds both console and
 * window, starting over for each seek. If the window can't open, nothing is played and hostError
 * is set; an audio warning is printed and the run goes on.
 */
#include "host/window/window_run.h"

#include <cstdio>
#include <memory>
#include <string>

#include "host/core/console_host.h"
#include "host/core/fan_out_sink.h"
#include "host/core/options.h"
#include "host/core/seek.h"
#include "host/window/window_host.h"

namespace host {

WindowRunEnd RunInWindow(const WindowRun& run, bool fullscreen, const WindowSettings& settings,
                         const std::atomic<bool>& stop) {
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
  ConsoleHost console(stdout, &stop, run.stdoutAsText);
  FanOutSink sink{&console, window.get()};
  window->SetTimeline(run.timeline);
  // Each seek stops the run and starts it afresh from the moment asked for.
  end.result = window->Run([&] {
    machine::VirtualTime from = run.start;
    for (;;) {
      const machine::RunResult result = RunPresentationFrom(run.config, sink, from, run.lingerNs, run.song).result;
      // The cut-off pass's result is dropped; from now holds the seek's target for the next pass.
      if (!window->TakeSeek(from)) return result;
    }
  });
  // A run stopped by the host skips the drain, so quitting isn't delayed.
  if (!end.result.stoppedByHost) window->Drain();
  end.quitByKey = window->QuitByKey();
  return end;
}

}  // namespace host
