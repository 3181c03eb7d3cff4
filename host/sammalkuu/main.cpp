// sammalkuu: the presentation on the emulated PC, in a window with sound,
// headless, or recorded into files. The wall clock lives here and in the
// window host only; the run itself sees the virtual clock alone.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/config_file.h"
#include "host/core/console_host.h"
#include "host/core/clip_sink.h"
#include "host/core/fan_out_sink.h"
#include "host/core/options.h"
#include "host/core/presentation_parts.h"
#include "host/core/presentation_song_notes.h"
#include "host/core/printable_text.h"
#include "host/core/program_top.h"
#include "host/core/progress.h"
#include "host/core/run_length.h"
#include "host/core/runner.h"
#include "host/core/screenshot_times.h"
#include "host/core/seek.h"
#include "host/core/song_file.h"
#include "host/core/song_heap.h"
#include "host/core/stop_signals.h"
#include "host/core/wall_clock.h"
#include "host/core/window_settings.h"
#ifdef SAMMALKUU_HAVE_RECORDER
#include "host/record/output_file.h"
#include "host/record/recorder.h"
#endif
#ifdef SAMMALKUU_HAVE_WINDOW
#include "host/window/window_loader.h"
#endif

namespace {

std::atomic<bool> stopRequested = false;

void InstallSignalHandlers() {
#ifdef SAMMALKUU_HAVE_RECORDER
  host::InstallStopSignals(stopRequested, host::record::RemoveUnfinishedFiles, host::kProgramName);
#else
  host::InstallStopSignals(stopRequested, nullptr, host::kProgramName);
#endif
}

// One line on stderr; a path or a song's note from outside shows its control
// bytes escaped, so that none reaches the terminal as a command.
void Complain(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", host::kProgramName.data(), host::PrintableText(message).c_str());
}

DosTime LocalTimeOfDay() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto sinceSecond = now - std::chrono::system_clock::from_time_t(seconds);
  const auto hundredths = std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count() / 10;
  return DosTime{static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                 static_cast<uint8_t>(std::min(local.tm_sec, 59)),
                 static_cast<uint8_t>(std::clamp<long long>(hundredths, 0, 99))};
}

// The exit status after a stop signal: 128 + the signal, by convention,
// wherever it came (in the run, its final screen, or the files' finishing);
// 0 when none came.
int SignalStatus() { return host::ReceivedStopSignal() != 0 ? 128 + host::ReceivedStopSignal() : 0; }

// The exit status after the run: a signal's, otherwise the program's own (a
// closed window ends a run as cleanly as its end does).
int ExitStatus(const machine::RunResult& result) {
  if (const int status = SignalStatus(); status != 0) return status;
  return result.exitCode;
}

// The song of the run: the built-in one (nullptr), or a file's.
const std::vector<uint8_t>* song = nullptr;
// Standard output gets the DOS bytes as text (--charset).
bool stdoutAsText = false;

// "600 s", "12.5 s": a time the user gave, as they wrote it.
std::string SecondsText(machine::VirtualTime ns) {
  std::string text = std::to_string(ns / machine::kNanosecondsPerSecond);
  if (const uint64_t part = ns % machine::kNanosecondsPerSecond; part != 0) {
    std::string digits = std::to_string(part + machine::kNanosecondsPerSecond).substr(1);
    while (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return text + " s";
}

// The line that says why a run that nobody watches stopped before its end.
void SayTimeLimit(machine::VirtualTime limitNs) {
  Complain("stopped after " + SecondsText(limitNs) +
           " of presentation time (--max-seconds): the presentation had not ended");
}

int RunHeadless(const machine::MachineConfig& config, machine::VirtualTime limitNs) {
  host::ConsoleHost console(stdout, &stopRequested, stdoutAsText);
  const host::LimitedRun run = host::RunPresentationWithin(config, console, 0, song, limitNs);
  if (run.limitReached && SignalStatus() == 0) {
    SayTimeLimit(limitNs);
    return host::kExitTimeLimit;
  }
  return ExitStatus(run.result);
}

#ifdef SAMMALKUU_HAVE_WINDOW

int RunWindowed(const machine::MachineConfig& config, const host::Options& options, const std::string& notice) {
  host::WindowSettings window = options.window;
  window.notice = notice;
  host::WindowRun run;
  run.config = config;
  run.lingerNs = options.LingerNs();
  run.song = song;
  run.start = options.start;
  run.stdoutAsText = stdoutAsText;
  // The time bar's parts and length, from a silent run first (a few tens of
  // milliseconds); a start past the end is refused before a window opens.
  // A scene that never ends is measured over its first minutes only.
  run.timeline = host::MeasureTimeline(config, run.lingerNs, song, notice.empty() ? 0 : host::kOpenEndedTimelineNs,
                                       &stopRequested);
  if (const int status = SignalStatus(); status != 0) return status;
  if (const std::string late = host::StartPastTheEnd(options.start, run.timeline.lastFrameTime); !late.empty()) {
    Complain(late);
    return host::kExitUsage;
  }
  const host::WindowRunEnd end = host::RunInWindowModule(run, options.fullscreen, window, stopRequested);
  if (end.hostError) return host::kExitHostError;
  // Esc and Q end the run early, as Ctrl+C does, and say so the same way.
  if (end.quitByKey) return 128 + SIGINT;
  return ExitStatus(end.result);
}

#else

int RunWindowed(const machine::MachineConfig&, const host::Options&, const std::string&) {
  Complain("the window was not built (it needs the SDL2 development files); use --headless to run without one");
  return host::kExitHostError;
}

#endif

#ifdef SAMMALKUU_HAVE_RECORDER

// Shows where a recording stands, on a terminal only, and stops the run as
// soon as the recorder cannot write.
class RecordingWatch final : public machine::HostSink {
 public:
  static constexpr int64_t kUpdateNs = 250'000'000;
  static constexpr std::string_view kPrefix = "recording: ";

  // length: the run's virtual length, 0 when not known.
  RecordingWatch(const host::Recorder& recorder, const host::ConsoleHost& console, machine::VirtualTime length)
      : recorder_(recorder), console_(console), length_(length), startNs_(host::WallNs()) {}

  // Only a terminal shows the line.
  static bool Shown() { return isatty(STDERR_FILENO) != 0; }

  void OnFrame(const machine::VgaFrame& frame) override {
    if (!terminal_) return;
    const int64_t now = host::WallNs();
    if (now < lastUpdateNs_ + kUpdateNs) return;
    lastUpdateNs_ = now;
    const std::string line =
        host::ProgressLine(frame.time, length_, console_.Frames(), static_cast<uint64_t>(now - startNs_));
    std::fprintf(stderr, "\r%s%s", kPrefix.data(), line.c_str());
    // Pads over a longer line before it.
    if (line.size() < shown_) std::fprintf(stderr, "%*s", static_cast<int>(shown_ - line.size()), "");
    std::fflush(stderr);
    shown_ = line.size();
  }
  bool StopRequested() override { return recorder_.Failed(); }
  // Only the frames' times are shown; the recorder beside it hears and sees.
  bool HearsAudio() const override { return false; }
  bool SeesPictures() const override { return false; }

  uint64_t ElapsedNs() const { return static_cast<uint64_t>(host::WallNs() - startNs_); }
  void ClearLine() {
    if (shown_ > 0) std::fprintf(stderr, "\r%*s\r", static_cast<int>(shown_ + kPrefix.size()), "");
    shown_ = 0;
  }

 private:
  const host::Recorder& recorder_;
  const host::ConsoleHost& console_;
  machine::VirtualTime length_;
  int64_t startNs_;
  int64_t lastUpdateNs_ = 0;
  bool terminal_ = Shown();
  size_t shown_ = 0;
};

int RunRecording(const machine::MachineConfig& config, const host::Options& options) {
  const machine::VirtualTime lingerNs = options.LingerNs();
  const machine::VirtualTime limitNs = options.MaxRunNs();
  // The clip: from the last retrace at or before --start, for --duration.
  const host::SeekPoint point = host::SeekPointAt(options.start);
  const machine::VirtualTime clipNs = options.duration.value_or(host::kWholeRun);
  host::RecordingRequest request = options.recording;
  // The length first: a start or a screenshot past the end is refused before
  // anything is written, and the progress line can show how much is left. A
  // signal ends the pass, and the program, before any file exists.
  const bool lengthNeeded = RecordingWatch::Shown() || !request.screenshots.empty() || options.start > 0;
  const machine::VirtualTime length =
      lengthNeeded ? host::RunLength(config, lingerNs, song, limitNs, &stopRequested) : 0;
  if (const int status = SignalStatus(); status != 0) return status;
  if (options.start > 0) {
    if (const std::string late = host::StartPastTheEnd(options.start, length); !late.empty()) {
      Complain(late);
      return host::kExitUsage;
    }
  }
  // The clip's own clock: its first frame at 0, its last one where the run
  // or the clip ends.
  const machine::VirtualTime clipLength = host::ClipLastFrameTime(point, clipNs, length);
  if (!request.screenshots.empty()) {
    // On the run's clock for the user, on the clip's for the recorder.
    if (const std::string late = host::ScreenshotPastTheEnd(request, point.time + clipLength); !late.empty()) {
      Complain(late);
      return host::kExitUsage;
    }
    for (host::RecordingRequest::Screenshot& shot : request.screenshots) {
      if (shot.time < point.time) {
        Complain("--screenshot for " + shot.path + " is before the first frame that --start records");
        return host::kExitUsage;
      }
      shot.time -= point.time;
    }
  }
  std::string error;
  std::unique_ptr<host::Recorder> recorder = host::Recorder::Open(request, error);
  if (!recorder) {
    Complain(error);
    // A signal while waiting for a pipe's reader ends the run as it would any other.
    return SignalStatus() != 0 ? SignalStatus() : host::kExitHostError;
  }
  host::ConsoleHost console(stdout, &stopRequested, stdoutAsText);
  RecordingWatch watch(*recorder, console, length > 0 ? clipLength : 0);
  host::FanOutSink sink{&console, recorder.get(), &watch};
  host::ClipSink clip(sink, point, clipNs);
  const host::LimitedRun run = host::RunPresentationFrom(config, clip, point.time, lingerNs, song, limitNs);
  const bool finished = recorder->Finish(error);
  watch.ClearLine();
  host::RecordingSummary written;
  // The recording holds the last frame for its whole period, and the sound up to its end.
  constexpr machine::VirtualTime kFramePeriodNs =
      machine::kVgaDotsPerFrame * machine::kNanosecondsPerSecond / machine::kVgaDotClockHz;
  written.done = console.LastFrameTime() + kFramePeriodNs;
  written.wallNs = watch.ElapsedNs();
  written.video = host::IsVideo(host::MediaKindOf(request.mediaPath));
  written.videoFrames = recorder->VideoFrames();
  written.rate = request.rate;
  written.wav = host::MediaKindOf(request.mediaPath) == host::MediaKind::kWav || !request.soundPath.empty();
  written.frameFiles = request.framesDir.empty() ? 0 : recorder->FramesWritten();
  written.screenshots = request.screenshots.size();
  std::string summary = host::SummaryLine(written);
  if (run.result.stoppedByHost && host::ReceivedStopSignal() != 0) summary += "; stopped early";
  Complain(summary);
  if (!finished) Complain(error);
  if (const int status = SignalStatus(); status != 0) return status;
  if (!finished) return host::kExitHostError;
  if (run.limitReached) {
    SayTimeLimit(limitNs);
    return host::kExitTimeLimit;
  }
  return run.result.exitCode;
}

#else

int RunRecording(const machine::MachineConfig&, const host::Options&) {
  Complain("recording support was not built (it needs the FFmpeg and libpng development files)");
  return host::kExitHostError;
}

#endif

// The settings file, unless the command line declines it or there is none
// (found false). False with error when it cannot be read; its lines are
// the command line's to check.
bool ReadSettings(std::span<const std::string_view> args, host::ConfigText& config, bool& found, std::string& error) {
  found = false;
  if (!host::ConfigWanted(args)) return true;
  const char* home = std::getenv("HOME");
  config.path = host::ConfigPath(std::getenv("XDG_CONFIG_HOME"), home);
  config.home = home != nullptr ? home : "";
  if (config.path.empty()) return true;
  return host::ReadConfigText(config.path, config.text, found, error);
}

int Run(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  host::ConfigText settings;
  bool settingsFound = false;
  std::string settingsError;
  const bool settingsRead = ReadSettings(args, settings, settingsFound, settingsError);
  const host::CommandLine line = host::ParseCommandLine(args, settingsFound ? &settings : nullptr);
  if (!line.run) {
    std::fputs(line.stdoutText.c_str(), stdout);
    std::fputs(line.stderrText.c_str(), stderr);
    // --help into a full disk is lost output, not success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      Complain(std::string("writing standard output: ") + std::strerror(errno));
      return host::kExitHostError;
    }
    return line.exitCode;
  }
  // After --help and the command line's own errors, which need no settings.
  if (!settingsRead) {
    Complain(settingsError + " (--no-config runs without it)");
    return host::kExitHostError;
  }
  const host::Options& options = line.options;
  stdoutAsText = options.StdoutAsText(isatty(STDOUT_FILENO) != 0);
  // A song from a file gets its own notes below, the heap's among them.
  if (const std::string note = host::HeapShortageNote(options.heapKb); options.songPath.empty() && !note.empty()) {
    std::fprintf(stderr, "%s\n", note.c_str());
  }
  InstallSignalHandlers();
  const machine::MachineConfig config = options.MachineConfig(LocalTimeOfDay());
  std::vector<uint8_t> songBytes;
  std::string windowNotice;
  if (!options.songPath.empty()) {
    std::string error;
    if (!host::ReadSongFile(options.songPath, songBytes, error)) {
      Complain(error);
      return host::kExitHostError;
    }
    // The presentation plays whatever it is given, as it would have if
    // built with this song; the person is told first what it will make of it.
    const host::PresentationSongNotes found = host::NotesOnPresentationSong(config, songBytes, &stopRequested);
    if (found.interrupted) return SignalStatus();
    for (const std::string& note : found.notes) Complain(options.songPath + ": " + note);
    if (!found.sceneEnds) {
      // What ends the run instead: the limit, or the viewer.
      const machine::VirtualTime limitNs = options.MaxRunNs();
      const std::string end = options.Windowed() ? "close the window or press Esc to end the run"
                              : limitNs != 0     ? "the run stops after " + SecondsText(limitNs) + " (--max-seconds)"
                                                 : "only a signal ends the run (--max-seconds 0)";
      Complain(options.songPath + ": " + host::SceneNeverEndsText() + "; " + end);
      windowNotice = "This song never ends the scene: close the window";
    }
    song = &songBytes;
  }
  if (options.Recording()) return RunRecording(config, options);
  if (options.headless) return RunHeadless(config, options.MaxRunNs());
  return RunWindowed(config, options, windowNotice);
}

}  // namespace

int main(int argc, char** argv) { return host::RunMain(host::kProgramName, Run, argc, argv); }
