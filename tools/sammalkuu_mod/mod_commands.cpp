/*
 * Carries out info and render, and holds the steps that play shares with them. A song is read and
 * first loaded on a throwaway machine, whose outcome tells whether it can be played. A render then
 * runs it on a second machine: the sound goes through SongAudioSink and RenderHost to the
 * recorder, while rows go to the trace on standard output. Errors, progress and the closing
 * summary go to the error stream, so they do not mix with the table or the trace. A run ends early
 * when stopRequested is set or an output fails.
 */
#include "tools/sammalkuu_mod/mod_commands.h"

#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "host/core/song_session.h"
#include "host/core/stop_signals.h"
#include "host/record/recorder.h"
#include "tools/sammalkuu_mod/song_file.h"
#include "tools/sammalkuu_mod/song_text.h"
#include "tools/sammalkuu_mod/standard_output.h"

namespace modtool {

// Handed to InstallStopSignals by the main program and polled by the hosts of render and play;
// atomic because it can change while a song is running.
std::atomic<bool> stopRequested{false};

namespace {

void PrintError(std::FILE* err, const std::string& message) {
  std::fprintf(err, "%s: %s\n", std::string(kModProgramName).c_str(), message.c_str());
}

// Discards the picture, shows progress on a terminal, and stops on Ctrl+C
// or once the trace cannot be written.
class RenderHost final : public machine::HostSink {
 public:
  // Keeps references to the recorder, the outcome and the trace, so all three must outlive this
  // object; RunRender declares them first.
  RenderHost(host::Recorder& recorder, std::FILE* err, const host::SessionOutcome& outcome,
             const StandardOutput& trace)
      : recorder_(recorder), err_(err), outcome_(outcome), trace_(trace), terminal_(isatty(fileno(err)) != 0) {}

  void OnAudio(const machine::AudioBlock& block) override { recorder_.OnAudio(block); }
  // Frames serve only as a clock here. Until the outcome says that the song has started, startTime
  // means nothing yet and no progress is shown. The line is rewritten once for each new second of
  // song, not for each frame.
  void OnFrame(const machine::VgaFrame& frame) override {
    if (!terminal_ || !outcome_.started) return;
    const uint64_t second = (frame.time - outcome_.startTime) / machine::kNanosecondsPerSecond;
    if (second != lastSecond_) {
      lastSecond_ = second;
      std::fprintf(err_, "\rrendering: %llu s of song", static_cast<unsigned long long>(second));
      std::fflush(err_);
      shownProgress_ = true;
    }
  }
  // A failed recorder or trace stops the run just as a signal does, so no time goes into sound or
  // rows that cannot be written.
  bool StopRequested() override { return stopRequested.load() || recorder_.Failed() || trace_.Failed(); }

  // Progress lines end without a newline; this moves off them, so that the next message does not
  // overwrite the last one.
  void EndProgress() {
    if (shownProgress_) std::fputc('\n', err_);
  }

 private:
  host::Recorder& recorder_;
  std::FILE* err_;
  const host::SessionOutcome& outcome_;
  const StandardOutput& trace_;
  bool terminal_;
  bool shownProgress_ = false;
  // The largest value never equals a real second, so second 0 is shown too.
  uint64_t lastSecond_ = ~uint64_t{0};
};

const char* StopText(host::StopReason reason) {
  switch (reason) {
    case host::StopReason::kOnePass:
      return "one pass";
    case host::StopReason::kHalted:
      return "halted by F00";
    case host::StopReason::kTimeLimit:
      return "time limit";
    case host::StopReason::kTickLimit:
      return "tick limit";
    case host::StopReason::kHost:
      return "interrupted";
    case host::StopReason::kNotStarted:
      break;
  }
  return "not started";
}

}  // namespace

// Used for the trial load and for the real run alike, so a song is checked against the same card
// memory that it will play on. 256 KB gives 262144 bytes.
machine::MachineConfig ModMachineConfig(const ModOptions& options) {
  machine::MachineConfig config;
  config.gusBasePorts = {0x220};
  config.gusMemoryBytes = options.gusMemoryKb * 1024;
  config.startTime = {0, 0, 0, 0};
  return config;
}

// The song loaded on a fresh PC and given back at once: what the loader
// made of it, without playing a note.
host::SessionOutcome LoadOnly(const ModOptions& options, const std::vector<uint8_t>& song) {
  machine::HostSink discard;
  machine::Machine pc(ModMachineConfig(options), discard);
  machine::CurrentMachine current(pc);
  host::SessionSettings settings;
  settings.song = &song;
  // Ends the session after the loader. The outcome is returned by value and outlives the machine.
  settings.loadOnly = true;
  host::SessionOutcome outcome;
  host::RunSongSession(pc, settings, outcome);
  return outcome;
}

// Reads the song into the caller's buffer and tries it once, reporting any problem itself. Render
// calls this before it opens its output, so an unplayable song leads to no recording.
bool PrepareSong(const ModOptions& options, std::vector<uint8_t>& song, std::FILE* err) {
  std::string error;
  if (!ReadSongFile(options.songPath, song, error)) {
    PrintError(err, error);
    return false;
  }
  const std::string problem = ProblemText(LoadOnly(options, song));
  if (!problem.empty()) {
    PrintError(err, options.songPath + ": " + problem);
    return false;
  }
  return true;
}

int RunInfo(const ModOptions& options, std::FILE* out, std::FILE* err) {
  std::vector<uint8_t> song;
  std::string error;
  if (!ReadSongFile(options.songPath, song, error)) {
    PrintError(err, error);
    return kExitFailure;
  }
  // Info does not use PrepareSong, since it needs the outcome itself, even for a song that does
  // not fit the card's memory.
  const host::SessionOutcome outcome = LoadOnly(options, song);
  const std::string problem = ProblemText(outcome);
  // A song the loader rejects has no tables to show; one that only lacks
  // card memory is shown, then reported.
  if (outcome.loadError != 0) {
    PrintError(err, options.songPath + ": " + problem);
    return kExitFailure;
  }
  StandardOutput table(out);
  table.Write(InfoText(outcome, options.songPath, song.size()));
  // The table is finished before the problem is printed, and a failure to write it decides the
  // exit code by itself.
  if (!table.Finish(err)) return kExitFailure;
  if (!problem.empty()) {
    PrintError(err, options.songPath + ": " + problem);
    return kExitFailure;
  }
  return 0;
}

int RunRender(const ModOptions& options, std::FILE* out, std::FILE* err) {
  std::vector<uint8_t> song;
  if (!PrepareSong(options, song, err)) return kExitFailure;

  host::RecordingRequest request;
  request.mediaPath = options.outputPath;
  std::string error;
  const std::unique_ptr<host::Recorder> recorder = host::Recorder::Open(request, error);
  if (!recorder) {
    PrintError(err, error);
    return kExitFailure;
  }

  // The outcome is shared: the session fills it while RenderHost and the audio sink hold
  // references to it. Each object here is used by a later one, and destruction in reverse order
  // takes the machine down before its sinks.
  host::SessionOutcome outcome;
  StandardOutput trace(out);
  RenderHost progress(*recorder, err, outcome, trace);
  host::SongAudioSink songAudio(progress, outcome);
  machine::Machine pc(ModMachineConfig(options), songAudio);
  machine::CurrentMachine current(pc);

  host::SessionSettings settings;
  settings.song = &song;
  settings.masterVolume = options.masterVolume;
  if (options.limitSeconds) settings.maxSongTime = options.seconds;
  if (options.trace) {
    // Captures the trace by reference; the rows arrive during RunSongSession below, while it is
    // still alive.
    settings.onRow = [&trace](const host::RowStart& row) { trace.Write(TraceLine(row) + "\n"); };
  }
  host::RunSongSession(pc, settings, outcome);
  progress.EndProgress();

  // The sound rendered so far is finished whatever stopped it, as after
  // Ctrl+C: a trace cut short by its reader leaves a playable file.
  const bool finished = recorder->Finish(error);
  // A trace that failed is reported first and makes the command fail even when the sound file is
  // complete.
  if (!trace.Finish(err)) return kExitFailure;
  if (!finished) {
    PrintError(err, error);
    return kExitFailure;
  }
  // Nanoseconds to milliseconds, then split for printing: 12345 ms is shown as 12.345 s.
  const uint64_t ms = (outcome.stopTime - outcome.startTime) / 1'000'000;
  std::fprintf(err, "%s: %llu.%03llu s of song, %u rows (%s) to %s\n",
               std::string(kModProgramName).c_str(), static_cast<unsigned long long>(ms / 1000),
               static_cast<unsigned long long>(ms % 1000), outcome.rowsPlayed, StopText(outcome.stop),
               options.outputPath.c_str());
  return outcome.stop == host::StopReason::kHost ? InterruptedExitCode() : 0;
}

// Follows the shell's convention of 128 plus the signal's number: SIGINT (2) gives 130 and SIGTERM
// (15) gives 143. Without a recorded signal it answers as for SIGINT.
int InterruptedExitCode() {
  const int signal = host::ReceivedStopSignal();
  return 128 + (signal != 0 ? signal : SIGINT);
}

}  // namespace modtool
