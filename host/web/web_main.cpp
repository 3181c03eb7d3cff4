// The page's entry points: run the presentation (or a song alone) with the
// page's options, and the calls the page makes between the run's turns.
// Every run is a fresh PC, so a new song or a new clock starts afresh.
#include <emscripten.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/options.h"
#include "host/core/presentation_parts.h"
#include "host/core/presentation_song_notes.h"
#include "host/core/runner.h"
#include "host/core/seek.h"
#include "host/core/song_file.h"
#include "host/core/song_session.h"
#include "host/core/song_text.h"
#include "host/core/unplayable_reason.h"
#include "host/web/page_bridge.h"
#include "host/web/page_json.h"
#include "host/web/web_host.h"

namespace {

// The last run's host stays after its run ends, until the next run starts:
// the frames and the sound of the last lead are still to be shown and heard.
std::unique_ptr<host::WebHost> activeHost;
std::string digestJson;
std::string message;       // why a run or a song cannot start, or what to know of the song
std::string details;       // the song's tables, as sammalkuu-mod info prints them
std::string timelineJson;  // the parts of the presentation prepared last
std::string songJson;      // the song prepared last, for the tracker view
// The song playing (or played last): when its first tick came.
ModPlayOutcome playingSong;

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    const size_t end = std::min(text.find(' ', i), text.size());
    words.push_back(text.substr(i, end - i));
    i = end;
  }
  return words;
}

// The options the page's words ask for, or false with the complaint in
// `message`.
bool OptionsFromWords(const char* words, host::Options& options) {
  const std::string text = words;
  const std::vector<std::string_view> args = Words(text);
  const host::CommandLine line = host::ParseCommandLine(args);
  if (!line.run) {
    message = line.stderrText.empty() ? line.stdoutText : line.stderrText;
    return false;
  }
  options = line.options;
  return true;
}

DosTime TimeOfDay(int hours, int minutes, int seconds, int hundredths) {
  return DosTime{static_cast<uint8_t>(hours), static_cast<uint8_t>(minutes), static_cast<uint8_t>(seconds),
                 static_cast<uint8_t>(hundredths)};
}

std::vector<uint8_t> SongBytes(const uint8_t* song, int songBytes) {
  return songBytes > 0 ? std::vector<uint8_t>(song, song + songBytes) : std::vector<uint8_t>();
}

int Finish(host::WebHost& host, int exitCode) {
  host.FlushAudio();
  digestJson = host.Digest().Json(exitCode);
  return exitCode;
}

}  // namespace

extern "C" {

// What the presentation will be, before it runs: with the built-in song
// (songBytes -1) or the given one in its place, as `sammalkuu --song` runs
// it. Returns 0, with the parts of the run in SammalkuuTimelineJson and
// what a visitor should know of the song (it will be silent, the scene will
// not end) in SammalkuuMessage; or -1 when the words are not a good command
// line or the song is no MOD song the program can carry (an empty one among
// them), the reason in SammalkuuMessage. name: the song file's, for the
// messages.
EMSCRIPTEN_KEEPALIVE int SammalkuuPreparePresentation(const char* words, int hours, int minutes, int seconds,
                                                      int hundredths, const uint8_t* song, int songBytes,
                                                      const char* name) {
  message.clear();
  timelineJson.clear();
  host::Options options;
  if (!OptionsFromWords(words, options)) return -1;
  const machine::MachineConfig config = options.MachineConfig(TimeOfDay(hours, minutes, seconds, hundredths));
  const bool withSong = songBytes >= 0;
  const std::vector<uint8_t> bytes = SongBytes(song, songBytes);
  bool sceneEnds = true;
  if (withSong) {
    if (const std::string problem = host::SongFileProblem(bytes, bytes.size()); !problem.empty()) {
      message = std::string(name) + ": " + problem;
      return -1;
    }
    const host::PresentationSongNotes found = host::NotesOnPresentationSong(config, bytes);
    for (const std::string& note : found.notes) message += std::string(name) + ": " + note + "\n";
    sceneEnds = found.sceneEnds;
    if (!sceneEnds) message += std::string(name) + ": " + host::SceneNeverEndsText() + "; Stop ends it\n";
  }
  // A scene that never ends is measured over its first minutes, as the
  // window's time bar is.
  const host::RunTimeline timeline =
      host::MeasureTimeline(config, options.LingerNs(), withSong ? &bytes : nullptr,
                            sceneEnds ? 0 : host::kOpenEndedTimelineNs);
  timelineJson = host::TimelineJson(timeline);
  return 0;
}

// Runs the presentation, as prepared above, from virtual time fromNs on
// (0: from power-on) through the seek: what it shows and plays from there is
// what the whole run does. Returns its exit code once it has ended or was
// stopped, or -1 when the words are not a good command line.
EMSCRIPTEN_KEEPALIVE int SammalkuuRunPresentation(const char* words, double leadNs, int hours, int minutes,
                                                  int seconds, int hundredths, const uint8_t* song,
                                                  int songBytes, double fromNs) {
  digestJson.clear();
  activeHost.reset();
  host::Options options;
  if (!OptionsFromWords(words, options)) return -1;
  const machine::MachineConfig config = options.MachineConfig(TimeOfDay(hours, minutes, seconds, hundredths));
  const std::vector<uint8_t> bytes = SongBytes(song, songBytes);
  activeHost = std::make_unique<host::WebHost>(static_cast<int64_t>(leadNs));
  // The final screen stands as in the window (a key ends it sooner).
  const machine::RunResult result =
      host::RunPresentationFrom(config, *activeHost, static_cast<machine::VirtualTime>(std::max(fromNs, 0.0)),
                                options.LingerNs(), songBytes >= 0 ? &bytes : nullptr)
          .result;
  return Finish(*activeHost, result.exitCode);
}

// What a song is, before it plays through the presentation's player and
// card as sammalkuu-mod plays it. Returns 0 when it can be played (its
// tables for the tracker view in SammalkuuSongJson), 1 when it cannot (the
// reason in SammalkuuMessage, as sammalkuu-mod says it), -1 for bad words;
// the song's tables as sammalkuu-mod info prints them are in
// SammalkuuDetails either way, once the song could be loaded.
EMSCRIPTEN_KEEPALIVE int SammalkuuPrepareSong(const uint8_t* song, int songBytes, const char* words,
                                              const char* name) {
  message.clear();
  details.clear();
  songJson.clear();
  host::Options options;
  if (!OptionsFromWords(words, options)) return -1;
  const machine::MachineConfig config = options.MachineConfig(TimeOfDay(12, 0, 0, 0));
  const std::vector<uint8_t> bytes = SongBytes(song, songBytes);
  if (const std::string problem = host::SongFileProblem(bytes, bytes.size()); !problem.empty()) {
    message = std::string(name) + ": " + problem;
    return 1;
  }

  // First only the load, unpaced, to tell what the song is and whether the
  // card can hold it; its patterns are read while they are loaded.
  ModPlaySettings settings;
  settings.song = &bytes;
  settings.loadOnly = true;
  std::vector<std::vector<std::string>> patternRows;
  settings.onLoaded = [&patternRows](const ModPlayOutcome& loaded) {
    patternRows = host::LoadedPatternRows(loaded.channelCount);
    return true;
  };
  ModPlayOutcome outcome;
  {
    machine::HostSink quiet;
    machine::Machine pc(config, quiet);
    host::RunSongSession(pc, settings, outcome);
  }
  ModPlaySettings onePass;
  onePass.song = &bytes;
  const ModPlayOutcome pass = host::RunUnheard(config, onePass);
  const bool passEnded = pass.stop == StopReason::kOnePass || pass.stop == StopReason::kHalted;
  const machine::VirtualTime passNs = pass.stopTime - pass.startTime;
  details = host::InfoText(outcome, name, bytes, passNs, passEnded);
  if (const std::string problem = host::UnplayableReason(outcome); !problem.empty()) {
    message = std::string(name) + ": " + problem;
    return 1;
  }
  songJson = host::SongViewJson(outcome, bytes, patternRows, passNs, passEnded);
  return 0;
}

// Plays a song once through, as prepared above, from song time fromNs on
// (through the seek; 0: from its start), with each row handed to the page
// as sammalkuu-mod --trace prints it and the levels of the card's voices
// kept for the meters. Returns 0 once it was played or stopped, -1 for bad
// words.
EMSCRIPTEN_KEEPALIVE int SammalkuuRunSong(const uint8_t* song, int songBytes, const char* words, double leadNs,
                                          double fromNs) {
  digestJson.clear();
  activeHost.reset();
  host::Options options;
  if (!OptionsFromWords(words, options)) return -1;
  const machine::MachineConfig config = options.MachineConfig(TimeOfDay(12, 0, 0, 0));
  const std::vector<uint8_t> bytes = SongBytes(song, songBytes);
  activeHost = std::make_unique<host::WebHost>(static_cast<int64_t>(leadNs));
  playingSong = ModPlayOutcome{};
  ModPlaySettings settings;
  settings.song = &bytes;
  settings.onRow = [](const RowStart& row) {
    web::PageRow(host::TraceLine(row).c_str(), playingSong.startTime + row.songTime);
  };
  {
    host::SongSeek seek(*activeHost, playingSong, static_cast<machine::VirtualTime>(std::max(fromNs, 0.0)));
    machine::Machine pc(config, seek);
    activeHost->WatchVoices(pc.Gf1());
    host::RunSongSession(pc, settings, playingSong);
    activeHost->WatchVoices(nullptr);
  }
  return Finish(*activeHost, 0);
}

// The virtual time of the playing song's first tick, or -1 before it came.
EMSCRIPTEN_KEEPALIVE double SammalkuuSongStartNs() {
  return playingSong.started ? static_cast<double>(playingSong.startTime) : -1.0;
}

// The levels of the song's channels at page time pageNs: 8 bytes, 0 to 255.
EMSCRIPTEN_KEEPALIVE const uint8_t* SammalkuuLevels(double pageNs) {
  static host::ChannelLevels none{};
  return activeHost != nullptr ? activeHost->LevelsOnShow(static_cast<int64_t>(pageNs)).data() : none.data();
}

// Why the page cannot play a chosen file, as the programs say it of a song
// file: name, then what the file is or why it is too long; an empty text for
// a file that may be played. head: its first bytes (all of a file of up to
// 65535 bytes); fileBytes: its size.
EMSCRIPTEN_KEEPALIVE const char* SammalkuuSongFileProblem(const char* name, const uint8_t* head, int headBytes,
                                                          double fileBytes) {
  static std::string problem;
  problem = host::SongFileProblem(std::span<const uint8_t>(head, static_cast<size_t>(std::max(headBytes, 0))),
                                  static_cast<uint64_t>(fileBytes));
  if (!problem.empty()) problem = std::string(name) + ": " + problem;
  return problem.c_str();
}

EMSCRIPTEN_KEEPALIVE void SammalkuuStop() {
  if (activeHost != nullptr) activeHost->Stop();
}

EMSCRIPTEN_KEEPALIVE void SammalkuuKey() {
  if (activeHost != nullptr) activeHost->KeyEvent();
}

EMSCRIPTEN_KEEPALIVE void SammalkuuAudioHeard(double heardNs, double pageNs) {
  if (activeHost != nullptr) activeHost->AudioHeard(static_cast<int64_t>(heardNs), static_cast<int64_t>(pageNs));
}

// The frame due at page time pageNs, or null when the canvas shows its picture already.
EMSCRIPTEN_KEEPALIVE const host::ShownFrame* SammalkuuFrameDue(double pageNs) {
  return activeHost != nullptr ? activeHost->FrameDue(static_cast<int64_t>(pageNs)) : nullptr;
}

// The picture on the canvas, all of it to be drawn again, or null.
EMSCRIPTEN_KEEPALIVE const host::ShownFrame* SammalkuuFrameOnCanvas() {
  return activeHost != nullptr ? activeHost->FrameOnCanvas() : nullptr;
}

// The stage of the picture on the canvas for a 2D canvas, repeated
// repeatX x repeatY, with the part painted since it was last asked for; or
// null before the first picture.
EMSCRIPTEN_KEEPALIVE const host::StageView* SammalkuuPaintStage(int repeatX, int repeatY) {
  return activeHost != nullptr ? activeHost->PaintStage(repeatX, repeatY) : nullptr;
}

// The page time at which the next picture to draw is due, or -1 when none
// is waiting yet.
EMSCRIPTEN_KEEPALIVE double SammalkuuNextPictureNs() {
  return activeHost != nullptr ? static_cast<double>(activeHost->NextPictureNs()) : -1.0;
}

// The frame on show at page time pageNs, drawn or not, or null.
EMSCRIPTEN_KEEPALIVE const host::ShownFrame* SammalkuuFrameOnShow(double pageNs) {
  return activeHost != nullptr ? activeHost->FrameOnShow(static_cast<int64_t>(pageNs)) : nullptr;
}

EMSCRIPTEN_KEEPALIVE double SammalkuuShownTime(double pageNs) {
  return activeHost != nullptr ? static_cast<double>(activeHost->ShownTime(static_cast<int64_t>(pageNs))) : -1.0;
}

EMSCRIPTEN_KEEPALIVE const char* SammalkuuDigestJson() { return digestJson.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* SammalkuuMessage() { return message.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* SammalkuuDetails() { return details.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* SammalkuuTimelineJson() { return timelineJson.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* SammalkuuSongJson() { return songJson.c_str(); }

}  // extern "C"
