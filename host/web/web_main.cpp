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
#include "host/core/presentation_song_notes.h"
#include "host/core/runner.h"
#include "host/core/song_file.h"
#include "host/core/song_session.h"
#include "host/core/song_text.h"
#include "host/core/unplayable_reason.h"
#include "host/web/page_bridge.h"
#include "host/web/web_host.h"

namespace {

// The last run's host stays after its run ends, until the next run starts:
// the frames and the sound of the last lead are still to be shown and heard.
std::unique_ptr<host::WebHost> activeHost;
std::string digestJson;
std::string message;  // the last run's complaint or the song's description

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

int Finish(host::WebHost& host, int exitCode) {
  host.FlushAudio();
  digestJson = host.Digest().Json(exitCode);
  return exitCode;
}

}  // namespace

extern "C" {

// Runs the whole presentation, with the built-in song (songBytes -1) or
// with the given song in its place, as `sammalkuu --song` does; returns its
// exit code once it has ended or was stopped, or -1 when the words are not
// a good command line or the song is no MOD song the program can carry
// (an empty one among them). What the program will make of the song is told in
// SammalkuuMessage.
EMSCRIPTEN_KEEPALIVE int SammalkuuRunPresentation(const char* words, double leadNs, int hours, int minutes,
                                                  int seconds, int hundredths, const uint8_t* song,
                                                  int songBytes) {
  message.clear();
  digestJson.clear();
  activeHost.reset();
  host::Options options;
  if (!OptionsFromWords(words, options)) return -1;
  const machine::MachineConfig config = options.MachineConfig(TimeOfDay(hours, minutes, seconds, hundredths));
  std::vector<uint8_t> bytes;
  const bool withSong = songBytes >= 0;
  if (withSong) {
    if (songBytes > 0) bytes.assign(song, song + songBytes);
    if (const std::string problem = host::SongFileProblem(bytes, bytes.size()); !problem.empty()) {
      message = "song.mod: " + problem;
      return -1;
    }
    const host::PresentationSongNotes found = host::NotesOnPresentationSong(config, bytes);
    for (const std::string& note : found.notes) message += "song.mod: " + note + "\n";
    if (!found.sceneEnds) message += "song.mod: " + host::SceneNeverEndsText() + "; Esc or Q ends the run\n";
  }
  activeHost = std::make_unique<host::WebHost>(static_cast<int64_t>(leadNs));
  // The final screen stands as in the window (a key ends it sooner).
  const machine::RunResult result =
      host::RunPresentation(config, *activeHost, options.LingerNs(), withSong ? &bytes : nullptr);
  return Finish(*activeHost, result.exitCode);
}

// Plays a song once through through the presentation's player and card, as
// sammalkuu-mod does, with one line of text per row. Returns 0 when it was
// played, 1 when it cannot be (the reason in SammalkuuMessage), -1 for bad words.
EMSCRIPTEN_KEEPALIVE int SammalkuuRunSong(const uint8_t* song, int songBytes, const char* words, double leadNs) {
  message.clear();
  digestJson.clear();
  activeHost.reset();
  host::Options options;
  if (!OptionsFromWords(words, options)) return -1;
  const machine::MachineConfig config = options.MachineConfig(TimeOfDay(12, 0, 0, 0));
  const std::vector<uint8_t> bytes(song, song + std::max(songBytes, 0));
  if (const std::string problem = host::SongFileProblem(bytes, bytes.size()); !problem.empty()) {
    message = "song.mod: " + problem;
    return 1;
  }

  // First only the load, unpaced, to tell what the song is and whether the
  // card can hold it.
  ModPlaySettings settings;
  settings.song = &bytes;
  settings.loadOnly = true;
  ModPlayOutcome outcome;
  {
    machine::HostSink quiet;
    machine::Machine pc(config, quiet);
    host::RunSongSession(pc, settings, outcome);
  }
  ModPlaySettings onePass;
  onePass.song = &bytes;
  const ModPlayOutcome pass = host::RunUnheard(config, onePass);
  message = host::InfoText(outcome, "song.mod", bytes, pass.stopTime - pass.startTime,
                           pass.stop == StopReason::kOnePass || pass.stop == StopReason::kHalted);
  const std::string problem = host::UnplayableReason(outcome);
  if (!problem.empty()) {
    message += "\n" + problem;
    return 1;
  }

  settings.loadOnly = false;
  activeHost = std::make_unique<host::WebHost>(static_cast<int64_t>(leadNs));
  const ModPlayOutcome* playing = &outcome;
  settings.onRow = [playing](const RowStart& row) {
    web::PageRow(host::TraceLine(row).c_str(), playing->startTime + row.songTime);
  };
  {
    machine::Machine pc(config, *activeHost);
    host::RunSongSession(pc, settings, outcome);
  }
  return Finish(*activeHost, 0);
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

}  // extern "C"
