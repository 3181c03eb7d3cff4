/*
 * Runs the check, info and render commands by reading each song's bytes and loading or playing
 * them on a newly built virtual PC. LoadOnly shows what the loader made of a song, SilentRun
 * measures how long it lasts, and RenderOne sends the sound through a chain of sinks into a file
 * or standard output. The commands take songs in the order given and go on after one that fails,
 * keeping an exit status as they go. A stop request is polled through stopRequested, and a
 * received stop signal outranks that status at the end.
 */
#include "host/sammalkuu_mod/mod_commands.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "host/core/printable_text.h"
#include "host/core/song_file.h"
#include "host/core/song_session.h"
#include "host/core/song_text.h"
#include "host/core/stop_signals.h"
#include "host/core/unplayable_reason.h"
#include "host/record/audio_timeline.h"
#include "host/sammalkuu_mod/song_check.h"
#include "host/sammalkuu_mod/sound_out.h"
#include "host/sammalkuu_mod/standard_output.h"
#include "platform/machine/gf1_card.h"
#include "player/channel_voice.h"

namespace modtool {

// Polled between songs and during the runs. It can be true with no signal received: play also sets
// it when its trace can no longer be written.
std::atomic<bool> stopRequested{false};

namespace {

// The values go to snprintf as they are, so they must match the conversions and a std::string must
// be passed as c_str(). Text past 399 characters is cut.
std::string Format(const char* format, auto... values) {
  char text[400];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// One line on stderr; a path from outside shows its control bytes escaped.
void PrintError(std::FILE* err, const std::string& message) {
  // A string_view does not promise a terminating zero, which %s needs, hence the temporary string;
  // it lives until the call returns.
  std::fprintf(err, "%s: %s\n", std::string(kModProgramName).c_str(), host::PrintableText(message).c_str());
}

// Discards the picture, shows progress on a terminal, and stops on Ctrl+C
// or once the trace or the sound cannot be written.
class RenderHost final : public machine::HostSink {
 public:
  // Only references are kept, so all four objects must outlive this host. The outcome is still
  // empty here and is filled in while the session runs.
  RenderHost(host::record::AudioTimeline& timeline, std::FILE* err, const ModPlayOutcome& outcome,
             const StandardOutput& trace, const SoundOut& sound)
      : timeline_(timeline),
        err_(err),
        outcome_(outcome),
        trace_(trace),
        sound_(sound),
        terminal_(isatty(fileno(err)) != 0) {}

  void OnAudio(const machine::AudioBlock& block) override { timeline_.Add(block); }
  void OnFrame(const machine::VgaFrame& frame) override {
    // Before the song has started there is no startTime to count from.
    if (!terminal_ || !outcome_.started) return;
    const uint64_t second = (frame.time - outcome_.startTime) / machine::kNanosecondsPerSecond;
    // Frames come far more often than the number changes, so a line is printed only for a new
    // second. lastSecond_ begins at the largest value, which makes second 0 count as new.
    if (second != lastSecond_) {
      lastSecond_ = second;
      // The carriage return overwrites the line before it and no newline follows. EndProgress
      // supplies one, so that the closing messages start on a line of their own.
      std::fprintf(err_, "\rrendering: %llu s of song", static_cast<unsigned long long>(second));
      std::fflush(err_);
      shownProgress_ = true;
    }
  }
  bool StopRequested() override { return stopRequested.load() || trace_.Failed() || sound_.Failed(); }

  void EndProgress() {
    if (shownProgress_) std::fputc('\n', err_);
  }

 private:
  host::record::AudioTimeline& timeline_;
  std::FILE* err_;
  const ModPlayOutcome& outcome_;
  const StandardOutput& trace_;
  const SoundOut& sound_;
  bool terminal_;
  bool shownProgress_ = false;
  uint64_t lastSecond_ = ~uint64_t{0};
};

const char* StopText(StopReason reason) {
  switch (reason) {
    case StopReason::kOnePass:
      return "one pass";
    case StopReason::kHalted:
      return "halted by F00";
    case StopReason::kTimeLimit:
      return "time limit";
    case StopReason::kTickLimit:
      return "tick limit";
    case StopReason::kHost:
      return "interrupted";
    case StopReason::kNotStarted:
      break;
  }
  return "not started";
}

}  // namespace

machine::MachineConfig ModMachineConfig(const ModOptions& options) {
  machine::MachineConfig config;
  config.gusBasePorts = {0x220};
  config.gusMemoryBytes = options.gusMemoryKb * 1024;
  config.startTime = {0, 0, 0, 0};
  return config;
}

// Of the options only the card's memory matters here; a start order outside the song is left to
// SongRefusal. The base HostSink serves as the sink because nothing is to be heard or seen.
ModPlayOutcome LoadOnly(const ModOptions& options, const std::vector<uint8_t>& song) {
  machine::HostSink discard;
  machine::Machine pc(ModMachineConfig(options), discard);
  machine::CurrentMachine current(pc);
  ModPlaySettings settings;
  settings.song = &song;
  settings.loadOnly = true;
  ModPlayOutcome outcome;
  host::RunSongSession(pc, settings, outcome);
  return outcome;
}

// The settings hold a pointer to song, not a copy: the vector must stay alive and unchanged until
// the session is over. --start and --mute are not carried here; SongSeek and MuteChannels apply
// them.
ModPlaySettings PlaySettings(const ModOptions& options, const std::vector<uint8_t>& song) {
  ModPlaySettings settings;
  settings.song = &song;
  settings.masterVolume = options.masterVolume;
  settings.passes = options.loops;
  settings.startOrder = options.startOrder;
  if (options.limitSeconds) settings.maxSongTime = options.seconds;
  return settings;
}

namespace {

bool ReadSong(const std::string& path, std::vector<uint8_t>& song, std::FILE* err) {
  std::string error;
  if (host::ReadSongFile(path, song, error)) return true;
  PrintError(err, error);
  return false;
}

// Drops the directory and the last extension: "songs/a.b.mod" gives "a.b". A dot in first place is
// kept, so ".mod" stays ".mod" and does not become an empty name.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// Where render writes the song at songPaths[index].
std::string OutputPathFor(const ModOptions& options, size_t index) {
  if (!options.toDirectory) return options.outputPath;
  return options.outputPath + BaseName(options.songPaths[index]) +
         (options.format == SoundFormat::kFlac ? ".flac" : ".wav");
}

}  // namespace

// A stop request cuts the run short with StopReason::kHost, and its times then cover only the part
// played. A caller that needs the true length must look at stop first.
ModPlayOutcome SilentRun(const ModOptions& options, const std::vector<uint8_t>& song) {
  return host::RunUnheard(ModMachineConfig(options), PlaySettings(options, song), &stopRequested);
}

namespace {

// Why the song, as the loader left it, cannot be played from the chosen
// order entry; empty when it can.
std::string SongRefusal(const ModOptions& options, const ModPlayOutcome& loaded) {
  const std::string problem = host::UnplayableReason(loaded);
  if (!problem.empty()) return problem;
  // A song length of 0 counts as one entry, so the default start order 0 passes. With 4 entries, 3
  // is accepted and 4 is refused.
  const unsigned entries = std::max(1u, unsigned{loaded.songLength});
  if (options.startOrder < entries) return "";
  return "--start-order " + std::to_string(options.startOrder) + ": the song has " + std::to_string(entries) +
         " order entr" + (entries == 1 ? "y" : "ies");
}

}  // namespace

// The trial load runs on a PC of its own, which is gone on return; only the file's bytes stay in
// song. RenderOne makes the same SongRefusal test from its onLoaded hook, on the PC that will
// play.
bool PrepareSong(const ModOptions& options, const std::string& path, std::vector<uint8_t>& song, std::FILE* err) {
  if (!ReadSong(path, song, err)) return false;
  const std::string refusal = SongRefusal(options, LoadOnly(options, song));
  if (refusal.empty()) return true;
  PrintError(err, path + ": " + refusal);
  return false;
}

int RunCheck(const ModOptions& options, std::FILE* out, std::FILE* err) {
  int status = 0;
  StandardOutput list(out);
  for (const std::string& path : options.songPaths) {
    if (stopRequested.load()) break;  // between songs: each list stays whole
    std::vector<uint8_t> song;
    if (!ReadSong(path, song, err)) {
      status = kExitFailure;
      continue;
    }
    const SongPass pass = PlayPass(ModMachineConfig(options), song, &stopRequested);
    // This song has written nothing yet, so the list ends after the last complete song.
    if (pass.interrupted) {
      list.Finish(err);
      return InterruptedExitCode();
    }
    const std::vector<Difference> found = FindDifferences(song, LoadOnly(options, song), pass, options.checkAll);
    for (const Difference& d : found) {
      // --quiet hides every difference line, even together with --verbose. The summary below is
      // written either way.
      const bool listed = !options.quiet && (d.kind != DifferenceKind::kHalfVibrato || options.verbose);
      if (listed) list.Write(path + ": " + DifferenceLine(d) + "\n");
    }
    list.Write(path + ": " + DifferenceSummary(found, options.verbose) + "\n");
    // Looks at all that was found, not just what was listed, so --quiet and --verbose leave the
    // exit status alone.
    const bool differs = std::any_of(found.begin(), found.end(), SetsExitStatus);
    // An unreadable song outranks a difference: kExitFailure is not replaced here, while a later
    // read failure does replace kExitDiffers.
    if (differs && status == 0) status = kExitDiffers;
  }
  return StatusAfterSignal(list.Finish(err) ? status : kExitFailure);
}

int RunInfo(const ModOptions& options, std::FILE* out, std::FILE* err) {
  int status = 0;
  StandardOutput table(out);
  bool first = true;
  for (const std::string& path : options.songPaths) {
    if (stopRequested.load()) break;
    std::vector<uint8_t> song;
    if (!ReadSong(path, song, err)) {
      status = kExitFailure;
      continue;
    }
    const ModPlayOutcome outcome = LoadOnly(options, song);
    const std::string problem = host::UnplayableReason(outcome);
    // A song the loader rejects has no tables to show; one that only lacks
    // card memory is shown, then reported.
    if (outcome.loadError != 0) {
      PrintError(err, path + ": " + problem);
      status = kExitFailure;
      continue;
    }
    // The length shown is that of the whole song, so options that would lengthen or shorten the
    // run are reset. The card memory and master volume stay as chosen.
    ModOptions onePass = options;
    onePass.loops = 1;
    onePass.startOrder = 0;
    onePass.limitSeconds = false;
    const ModPlayOutcome pass = SilentRun(onePass, song);
    // The blank line goes between tables. first changes only when a table is written, so songs
    // skipped above leave no stray gap.
    if (!first) table.Write("\n");
    first = false;
    // A run stopped by a limit or by the host did not reach the song's end, so InfoText is told
    // whether the time it gets is a full pass.
    const bool passEnded = pass.stop == StopReason::kOnePass || pass.stop == StopReason::kHalted;
    table.Write(host::InfoText(outcome, path, song, pass.stopTime - pass.startTime, passEnded));
    const SongPass walk = PlayPass(ModMachineConfig(options), song, &stopRequested);
    if (walk.interrupted) {
      table.Finish(err);
      return InterruptedExitCode();
    }
    // The differences are only reported: unlike in RunCheck, they do not touch the exit status.
    table.Write("check:        " + DifferenceSummary(FindDifferences(song, outcome, walk), false) + "\n");
    if (!problem.empty()) {
      PrintError(err, path + ": " + problem);
      status = kExitFailure;
    }
  }
  return StatusAfterSignal(table.Finish(err) ? status : kExitFailure);
}

// Callers finish their output in the argument, which is evaluated before the signal is read, so a
// signal during that work counts too. SIGTERM, 15, gives 143 whatever status was.
int StatusAfterSignal(int status) {
  const int signal = host::ReceivedStopSignal();
  return signal != 0 ? 128 + signal : status;
}

void MuteChannels(machine::Machine& pc, uint8_t channels) {
  machine::Gf1Card* card = pc.Gf1(0);
  if (card == nullptr) return;
  uint32_t voices = 0;
  // Maps song channels to card voices: channels = 5 has bits 0 and 2 set and mutes the voices of
  // channels 1 and 3. The mask is built from zero on each call, so a caller passes the full set it
  // wants muted, and 0 for none.
  for (uint8_t c = 0; c < kPatternChannels; ++c) {
    if ((channels >> c & 1) != 0) voices |= uint32_t{1} << ChannelVoice(c);
  }
  card->SetMutedVoices(voices);
}

// Costs a whole unheard run, which a start of 0 avoids. The length follows the options, so with
// --loops 2 it covers both passes. A start exactly at the end is refused as well.
std::string StartPastTheEnd(const ModOptions& options, const std::vector<uint8_t>& song) {
  if (options.start == 0) return "";
  const ModPlayOutcome pass = SilentRun(options, song);
  const machine::VirtualTime length = pass.stopTime - pass.startTime;
  if (options.start < length) return "";
  return "--start " + host::DurationText(options.start) + " is past the end of the song, which lasts " +
         host::DurationText(length);
}

// The stop may have come from stopRequested alone; SIGINT, 2, then stands in and gives 130.
int InterruptedExitCode() {
  const int signal = host::ReceivedStopSignal();
  return 128 + (signal != 0 ? signal : SIGINT);
}

namespace {

int RenderOne(const ModOptions& options, size_t index, std::FILE* out, std::FILE* err) {
  const std::string& songPath = options.songPaths[index];
  std::vector<uint8_t> song;
  if (!ReadSong(songPath, song, err)) return kExitFailure;

  if (const std::string late = StartPastTheEnd(options, song); !late.empty()) {
    PrintError(err, songPath + ": " + late);
    return kExitFailure;
  }
  const std::string outputPath = OutputPathFor(options, index);
  // Multiplied before dividing, so that parts of a second survive: half a second gives
  // kSoundRateHz / 2 frames. No value means that no fade was asked for, which SoundOut can tell
  // from a given fade of 0.
  const std::optional<size_t> fadeFrames =
      options.fadeGiven ? std::optional<size_t>(options.fadeOut * kSoundRateHz / machine::kNanosecondsPerSecond)
                        : std::nullopt;
  // Sound passes from the PC through seek, songAudio, progress and timeline to sound. Each stage
  // refers to the next, so they are declared from the far end back, and are destroyed in the
  // opposite order, the PC before its sinks.
  SoundOut sound(fadeFrames);
  host::record::AudioTimeline timeline([&](const int16_t* s, size_t frames) { sound.Add(s, frames); });
  ModPlayOutcome outcome;
  StandardOutput trace(out);
  RenderHost progress(timeline, err, outcome, trace, sound);
  host::SongAudioSink songAudio(progress, outcome);
  host::SongSeek seek(songAudio, outcome, options.start);
  machine::Machine pc(ModMachineConfig(options), seek);
  machine::CurrentMachine current(pc);
  MuteChannels(pc, options.mutedChannels);

  ModPlaySettings settings = PlaySettings(options, song);
  if (options.trace) {
    // The rows from the start on, as the sound is.
    settings.onRow = [&trace, &seek](const RowStart& row) {
      if (seek.Live()) trace.Write(host::TraceLine(row) + "\n");
    };
  }
  // The song is checked, and the output made ready, once the song is
  // loaded and before it plays: a song that cannot play, or a path that
  // cannot be written, is reported before any sound is made.
  std::string refusal;
  std::string error;
  bool opened = false;
  // Captures the locals by reference; they are read again once RunSongSession returns. Returning
  // false keeps the song from playing.
  settings.onLoaded = [&](const ModPlayOutcome& loaded) {
    refusal = SongRefusal(options, loaded);
    if (!refusal.empty()) return false;
    opened = sound.Open(options.toStdout ? "" : outputPath, options.format, fileno(out), error);
    return opened;
  };
  host::RunSongSession(pc, settings, outcome);
  // Tested before opened, which is false for a refused song too and would have it reported as
  // interrupted.
  if (!refusal.empty()) {
    PrintError(err, songPath + ": " + refusal);
    return kExitFailure;
  }
  if (!opened) {
    // Nothing was opened either when Ctrl+C came before the load was done.
    PrintError(err, !error.empty() ? error : songPath + ": interrupted before it began");
    return !error.empty() ? kExitFailure : InterruptedExitCode();
  }
  // The timeline hands its frames to sound, so it is finished before sound.Finish closes the
  // output.
  timeline.Finish();
  progress.EndProgress();

  // The sound rendered so far is written whatever stopped it, as after
  // Ctrl+C: a trace cut short by its reader still leaves a playable file.
  const bool written = sound.Finish(error);
  const uint64_t clipped = sound.Clipped();
  // The sound is already finished here, so a failed trace changes the exit code but not the file.
  if (!trace.Finish(err)) return kExitFailure;
  if (!written) {
    PrintError(err, error);
    return kExitFailure;
  }
  // Clipping is only a warning; the exit code stays as it would be.
  if (clipped > 0) {
    PrintError(err, Format("%s: the level clips: %llu samples at full scale at master volume %u; a lower "
                           "--master-volume keeps them whole",
                           songPath.c_str(), static_cast<unsigned long long>(clipped), unsigned{options.masterVolume}));
  }
  // Whole milliseconds, rounded down: 83005 is printed as 83.005 through the padded remainder.
  const uint64_t ms = (outcome.stopTime - outcome.startTime) / 1'000'000;
  std::string passes = StopText(outcome.stop);
  // kOnePass means that all the passes asked for were played, so --loops 3 reads "3 passes". A
  // halt or a limit keeps its own text.
  if (outcome.stop == StopReason::kOnePass && options.loops > 1) {
    passes = std::to_string(options.loops) + " passes";
  }
  // The summary goes to err because out may be carrying the sound or the trace.
  PrintError(err, Format("%s: %llu.%03llu s of song, %u rows (%s) to %s", songPath.c_str(),
                         static_cast<unsigned long long>(ms / 1000), static_cast<unsigned long long>(ms % 1000),
                         outcome.rowsPlayed, passes.c_str(),
                         options.toStdout ? "standard output" : outputPath.c_str()));
  return outcome.stop == StopReason::kHost ? InterruptedExitCode() : 0;
}

}  // namespace

int RunRender(const ModOptions& options, std::FILE* out, std::FILE* err) {
  if (options.toStdout && isatty(fileno(out)) != 0) {
    PrintError(err, "-o - writes WAV to standard output, which is a terminal: send it to a pipe or a file");
    return kExitFailure;
  }
  // Two songs of one name would write one file; say so before any work.
  if (options.toDirectory) {
    for (size_t i = 0; i < options.songPaths.size(); ++i) {
      for (size_t j = 0; j < i; ++j) {
        // Compares finished paths, so "a/x.mod" and "b/x.mod" collide as "x.wav" in the directory.
        if (OutputPathFor(options, i) == OutputPathFor(options, j)) {
          PrintError(err, options.songPaths[j] + " and " + options.songPaths[i] + " would both write " +
                              OutputPathFor(options, i));
          return kExitFailure;
        }
      }
    }
  }
  int status = 0;
  for (size_t i = 0; i < options.songPaths.size() && !stopRequested.load(); ++i) {
    const int code = RenderOne(options, i, out, err);
    // The first failure decides the exit code, and the songs after it are still rendered.
    if (code != 0 && status == 0) status = code;
    if (stopRequested.load()) break;
  }
  return StatusAfterSignal(status);
}

}  // namespace modtool
