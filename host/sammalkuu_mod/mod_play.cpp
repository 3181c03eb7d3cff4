#include "host/sammalkuu_mod/mod_play.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "host/core/printable_text.h"
#include "host/core/song_session.h"
#include "host/core/song_text.h"
#include "host/sammalkuu_mod/mod_commands.h"
#include "host/sammalkuu_mod/standard_output.h"
#include "host/window/window_loader.h"

namespace modtool {

int RunPlay(const ModOptions& options, std::FILE* out, std::FILE* err) {
  std::vector<uint8_t> song;
  const std::string& path = options.songPaths.front();
  if (!PrepareSong(options, path, song, err)) return kExitFailure;
  const bool statusLine = isatty(fileno(err)) != 0 && !(options.trace && isatty(fileno(out)) != 0);
  // The whole length, for the status line: the same run, unheard, first.
  machine::VirtualTime total = 0;
  if (statusLine) {
    const ModPlayOutcome dry = SilentRun(options, song);
    // A signal ends the unheard run, and the command, at once.
    if (dry.stop == StopReason::kHost) return InterruptedExitCode();
    total = dry.stopTime - dry.startTime;
  }

  ModPlayOutcome outcome;
  StandardOutput trace(out);
  std::string warning;
  std::string error;
  const std::unique_ptr<machine::HostSink> speakerHost = host::OpenSpeakerHost(stopRequested, warning, error);
  if (!speakerHost) {
    std::fprintf(err, "%s: %s\n", kModProgramName.data(), host::PrintableText(error).c_str());
    return kExitFailure;
  }
  machine::HostSink& speakers = *speakerHost;
  if (!warning.empty()) {
    std::fprintf(err, "%s: no sound device (%s); the song plays on without sound\n", kModProgramName.data(),
                 warning.c_str());
  }
  host::SongAudioSink songAudio(speakers, outcome);
  machine::Machine pc(ModMachineConfig(options), songAudio);
  machine::CurrentMachine current(pc);

  ModPlaySettings settings = PlaySettings(options, song);
  const std::string totalText = host::DurationText(total);
  settings.onRow = [&](const RowStart& row) {
    if (options.trace) {
      trace.Write(host::TraceLine(row) + "\n");
      // The speakers stop at the flag; a trace nobody reads ends the play.
      if (trace.Failed()) stopRequested.store(true);
    }
    if (statusLine) {
      const uint64_t s = row.songTime / machine::kNanosecondsPerSecond;
      std::fprintf(err, "\r%3llu:%02llu / %s  order %3u/%u  pattern %3u  row %2u  speed %2u  tempo %3u ",
                   static_cast<unsigned long long>(s / 60), static_cast<unsigned long long>(s % 60),
                   totalText.substr(0, totalText.size() - 4).c_str(), unsigned{row.order},
                   unsigned{outcome.songLength}, unsigned{row.pattern},
                   unsigned{row.row}, unsigned{row.speed}, unsigned{row.tempo});
      std::fflush(err);
    }
  };
  host::RunSongSession(pc, settings, outcome);
  if (statusLine) std::fputc('\n', err);
  if (!trace.Finish(err)) return StatusAfterSignal(kExitFailure);
  return outcome.stop == StopReason::kHost ? InterruptedExitCode() : StatusAfterSignal(0);
}

}  // namespace modtool
