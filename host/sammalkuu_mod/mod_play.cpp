// sammalkuu-mod play: songs through the speakers in real time, as a player.
//
// Each song is a song session on a fresh PC (host/core/song_session.h).
// The keys are read at every retrace of the session, on the machine's own
// thread: a pause holds the run there; a seek, another song or the end stops
// the session at that retrace, and the loop below starts the next one, from
// the moment asked for through the song session's seek. Mutes go to the
// card's mixing desk at once (its voices step on, so an unmuted channel is
// where it would have been), the volume to the speakers.
#include "host/sammalkuu_mod/mod_play.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/core/printable_text.h"
#include "host/core/song_session.h"
#include "host/core/song_text.h"
#include "host/sammalkuu_mod/mod_commands.h"
#include "host/sammalkuu_mod/raw_terminal.h"
#include "host/sammalkuu_mod/standard_output.h"
#include "host/sammalkuu_mod/terminal_keys.h"
#include "host/window/window_loader.h"

namespace modtool {

namespace {

constexpr machine::VirtualTime kSeekStepNs = 5 * machine::kNanosecondsPerSecond;
constexpr int kPausedPollMs = 50;
constexpr uint8_t kAllChannels = 0xFF;

// What the play does once the session has stopped.
struct Request {
  enum Kind { kNone, kSeek, kSong, kQuit } kind = kNone;
  machine::VirtualTime seekTo = 0;  // kSeek: song time
  int songStep = 0;                 // kSong: +1 next, -1 previous
};

// In front of the speakers: the keys, the status line and the trace. It
// sees only what the song session's seek lets through (the live part).
class Player final : public machine::HostSink {
 public:
  Player(host::Speakers& speakers, const RawTerminal& terminal, std::FILE* err, bool statusLine, uint8_t muted)
      : speakers_(speakers), terminal_(terminal), err_(err), statusLine_(statusLine), muted_(muted) {}

  // A new session: its PC, its outcome, its song's length and place.
  void Begin(machine::Machine& pc, const ModPlayOutcome& outcome, machine::VirtualTime from,
             machine::VirtualTime total, size_t index, size_t count) {
    pc_ = &pc;
    elapsed_ = from;
    outcome_ = &outcome;
    total_ = total;
    totalText_ = host::DurationText(total);
    totalText_.resize(totalText_.size() - 4);  // whole seconds
    index_ = index;
    count_ = count;
    request_ = {};
    haveRow_ = false;
    MuteChannels(pc, muted_);
  }
  Request TakeRequest() { return std::exchange(request_, {}); }
  void OnRow(const RowStart& row) {
    row_ = row;
    haveRow_ = true;
  }

  void OnFrame(const machine::VgaFrame& frame) override {
    if (request_.kind != Request::kNone) return;
    if (outcome_->started && frame.time >= outcome_->startTime) elapsed_ = frame.time - outcome_->startTime;
    TakeKeys();
    while (paused_ && request_.kind == Request::kNone && !speakers_.StopRequested()) {
      ShowStatus();
      terminal_.WaitForInput(kPausedPollMs);
      TakeKeys();
    }
    if (request_.kind != Request::kNone) return;
    ShowStatus();
    speakers_.OnFrame(frame);
  }
  void OnAudio(const machine::AudioBlock& block) override {
    if (request_.kind == Request::kNone) speakers_.OnAudio(block);
  }
  bool HearsAudio() const override { return speakers_.HearsAudio(); }
  bool SeesPictures() const override { return false; }
  bool StopRequested() override { return request_.kind != Request::kNone || speakers_.StopRequested(); }

  void EndStatus() {
    if (shown_ > 0) std::fputc('\n', err_);
    shown_ = 0;
  }

 private:
  void TakeKeys() {
    unsigned char bytes[64];
    const int got = terminal_.ReadWaiting(bytes, sizeof bytes);
    std::vector<PlayKey> keys = got > 0 ? keys_.Feed(bytes, static_cast<size_t>(got)) : keys_.Flush();
    for (const PlayKey& key : keys) Take(key);
  }

  void Take(const PlayKey& key) {
    switch (key.kind) {
      case PlayKey::kPause:
        paused_ = !paused_;
        speakers_.Hold(paused_);
        break;
      case PlayKey::kBack: Ask({Request::kSeek, elapsed_ > kSeekStepNs ? elapsed_ - kSeekStepNs : 0}); break;
      case PlayKey::kOn:
        // Past the end is the next song.
        if (elapsed_ + kSeekStepNs >= total_) {
          Ask({Request::kSong, 0, 1});
        } else {
          Ask({Request::kSeek, elapsed_ + kSeekStepNs});
        }
        break;
      case PlayKey::kRestart: Ask({Request::kSeek, 0}); break;
      case PlayKey::kMute:
        muted_ = static_cast<uint8_t>(muted_ ^ (1u << key.channel));
        MuteChannels(*pc_, muted_);
        break;
      case PlayKey::kSolo: {
        const auto alone = static_cast<uint8_t>(kAllChannels & ~(1u << key.channel));
        muted_ = muted_ == alone ? 0 : alone;
        MuteChannels(*pc_, muted_);
        break;
      }
      case PlayKey::kLouder: speakers_.Louder(); break;
      case PlayKey::kSofter: speakers_.Softer(); break;
      case PlayKey::kNext: Ask({Request::kSong, 0, 1}); break;
      case PlayKey::kPrevious: Ask({Request::kSong, 0, -1}); break;
      case PlayKey::kQuit: Ask({Request::kQuit}); break;
    }
  }

  // The first request wins; the sound of this session stops at once.
  void Ask(Request request) {
    if (request_.kind != Request::kNone) return;
    request_ = request;
    if (request.kind == Request::kSeek) elapsed_ = request.seekTo;
    speakers_.Drop();
  }

  void ShowStatus() {
    if (!statusLine_) return;
    const uint64_t s = elapsed_ / machine::kNanosecondsPerSecond;
    char text[160];
    std::snprintf(text, sizeof text, "%3llu:%02llu / %s", static_cast<unsigned long long>(s / 60),
                  static_cast<unsigned long long>(s % 60), totalText_.c_str());
    std::string line = text;
    if (haveRow_) {
      std::snprintf(text, sizeof text, "  order %3u/%u  pattern %3u  row %2u  speed %2u  tempo %3u",
                    unsigned{row_.order}, unsigned{outcome_->songLength}, unsigned{row_.pattern},
                    unsigned{row_.row}, unsigned{row_.speed}, unsigned{row_.tempo});
      line += text;
    }
    const uint8_t played = outcome_->channelCount != 0 ? outcome_->channelCount : 8;
    std::string muted;
    for (uint8_t c = 0; c < played; ++c) {
      if ((muted_ >> c & 1) != 0) muted += (muted.empty() ? "" : ",") + std::to_string(c + 1);
    }
    if (!muted.empty()) line += "  muted " + muted;
    if (const std::string volume = speakers_.VolumeText(); volume != "volume 0 dB") line += "  " + volume;
    if (paused_) line += "  paused";
    if (count_ > 1) line += "  [" + std::to_string(index_ + 1) + "/" + std::to_string(count_) + "]";
    if (line == lastLine_) return;
    // Padded over a longer line before it.
    std::fprintf(err_, "\r%s%*s", line.c_str(), static_cast<int>(shown_ > line.size() ? shown_ - line.size() : 0), "");
    std::fflush(err_);
    shown_ = std::max(shown_, line.size());
    lastLine_ = line;
  }

  host::Speakers& speakers_;
  const RawTerminal& terminal_;
  std::FILE* err_;
  bool statusLine_;
  uint8_t muted_;         // bit c: channel c + 1
  bool paused_ = false;
  TerminalKeys keys_;
  machine::Machine* pc_ = nullptr;
  const ModPlayOutcome* outcome_ = nullptr;
  machine::VirtualTime total_ = 0;
  std::string totalText_;
  size_t index_ = 0;
  size_t count_ = 1;
  machine::VirtualTime elapsed_ = 0;
  RowStart row_{};
  bool haveRow_ = false;
  Request request_;
  std::string lastLine_;
  size_t shown_ = 0;
};

}  // namespace

int RunPlay(const ModOptions& options, std::FILE* out, std::FILE* err) {
  const bool statusLine = isatty(fileno(err)) != 0 && !(options.trace && isatty(fileno(out)) != 0);
  StandardOutput trace(out);
  std::string warning;
  std::string error;
  const std::unique_ptr<host::Speakers> speakers = host::OpenSpeakerHost(stopRequested, warning, error);
  if (!speakers) {
    std::fprintf(err, "%s: %s\n", kModProgramName.data(), host::PrintableText(error).c_str());
    return kExitFailure;
  }
  if (!warning.empty()) {
    std::fprintf(err, "%s: no sound device (%s); the song plays on without sound\n", kModProgramName.data(),
                 warning.c_str());
  }
  const RawTerminal terminal;
  Player player(*speakers, terminal, err, statusLine, options.mutedChannels);

  int status = 0;
  const size_t count = options.songPaths.size();
  for (size_t index = 0; index < count && !stopRequested.load();) {
    std::vector<uint8_t> song;
    const std::string& path = options.songPaths[index];
    if (!PrepareSong(options, path, song, err)) {
      status = kExitFailure;
      ++index;
      continue;
    }
    // The whole length, for the status line and the seeks: the same song,
    // unheard, first.
    const ModPlayOutcome dry = SilentRun(options, song);
    // A signal ends the unheard run, and the command, at once.
    if (dry.stop == StopReason::kHost) return InterruptedExitCode();
    const machine::VirtualTime total = dry.stopTime - dry.startTime;
    if (const std::string late = StartPastTheEnd(options, song); !late.empty()) {
      std::fprintf(err, "%s: %s\n", kModProgramName.data(), host::PrintableText(path + ": " + late).c_str());
      status = kExitFailure;
      ++index;
      continue;
    }
    const ModPlaySettings settings = PlaySettings(options, song);
    machine::VirtualTime from = options.start;
    Request request;
    for (;;) {
      ModPlayOutcome outcome;
      host::SongAudioSink songAudio(player, outcome);
      host::SongSeek seek(songAudio, outcome, from);
      machine::Machine pc(ModMachineConfig(options), seek);
      machine::CurrentMachine current(pc);
      player.Begin(pc, outcome, from, total, index, count);
      ModPlaySettings session = settings;
      session.onRow = [&](const RowStart& row) {
        player.OnRow(row);
        if (options.trace && seek.Live()) {
          trace.Write(host::TraceLine(row) + "\n");
          // A trace nobody reads ends the play.
          if (trace.Failed()) stopRequested.store(true);
        }
      };
      host::RunSongSession(pc, session, outcome);
      request = player.TakeRequest();
      if (request.kind != Request::kSeek || stopRequested.load()) break;
      from = request.seekTo;
    }
    if (stopRequested.load()) break;
    if (request.kind == Request::kQuit) break;
    if (request.kind == Request::kSong && request.songStep < 0) {
      index = index > 0 ? index - 1 : 0;
    } else {
      ++index;  // the song's end, or the next one asked for
    }
  }
  player.EndStatus();
  if (!trace.Finish(err)) return StatusAfterSignal(kExitFailure);
  return stopRequested.load() ? InterruptedExitCode() : StatusAfterSignal(status);
}

}  // namespace modtool
