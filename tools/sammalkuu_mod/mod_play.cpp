/*
 * Plays a song in real time through SDL's audio queue. The emulated machine has no pace of its
 * own: SpeakerHost queues its sound and then holds it back at each frame, by the amount still
 * queued or, without a device, by the wall clock. RunPlay checks the song first, builds the
 * machine on top of that host, and shows each row as it starts, on a status line, in the trace or
 * both.
 */
#include "tools/sammalkuu_mod/mod_play.h"

#include <SDL.h>

#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tools/sammalkuu_mod/mod_commands.h"
#include "tools/sammalkuu_mod/song_session.h"
#include "tools/sammalkuu_mod/song_text.h"

namespace modtool {

namespace {

constexpr uint32_t kRateHz = 44100;
constexpr uint32_t kBytesPerFrame = 4;  // 16-bit stereo
// Enough queued sound to ride over a busy moment, little enough to follow
// the song's rows on the status line without a visible lag.
constexpr uint32_t kQueueTargetMs = 60;

// Paces the machine to the wall clock through the audio queue: it sleeps
// while more than the target is queued. Without an audio device it paces
// by the wall clock alone.
class SpeakerHost final : public machine::HostSink {
 public:
  // A failure here is not an error of the command: device_ stays 0, and the song runs on silently
  // with its rows still shown.
  explicit SpeakerHost(std::FILE* err) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      std::fprintf(err, "sammalkuu-mod: no audio device (%s); playing silently\n", SDL_GetError());
      return;
    }
    SDL_AudioSpec want{};
    want.freq = kRateHz;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    // With no callback in the request, SDL takes the sound from SDL_QueueAudio. The 0 for allowed
    // changes makes SDL convert to the device's own format, so the byte counts here stay true.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ == 0) {
      std::fprintf(err, "sammalkuu-mod: no audio device (%s); playing silently\n", SDL_GetError());
      return;
    }
    // SDL opens a device paused; without this the queue would never drain and OnFrame would wait
    // on it.
    SDL_PauseAudioDevice(device_, 0);
  }
  ~SpeakerHost() override {
    if (device_ != 0) {
      // Let what is queued play out before the device closes.
      while (SDL_GetQueuedAudioSize(device_) > 0 && !stopRequested.load()) SDL_Delay(5);
      SDL_CloseAudioDevice(device_);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  // SDL copies the samples into its queue, so the block need not outlive the call.
  void OnAudio(const machine::AudioBlock& block) override {
    if (device_ != 0) SDL_QueueAudio(device_, block.samples, block.frames * kBytesPerFrame);
  }
  void OnFrame(const machine::VgaFrame& frame) override {
    if (device_ != 0) {
      // 44100 x 4 x 60 / 1000 is 10584 bytes, which is 2646 frames or 60 ms of sound.
      const uint32_t target = kRateHz * kBytesPerFrame * kQueueTargetMs / 1000;
      while (SDL_GetQueuedAudioSize(device_) > target && !stopRequested.load()) SDL_Delay(2);
      return;
    }
    // The first frame ties the two clocks together. Each later one sleeps until an absolute
    // moment, so delays do not add up: a frame 2 s after the first waits for 2 s after wallStart_,
    // and a late one does not wait.
    if (!wallStarted_) {
      wallStart_ = std::chrono::steady_clock::now();
      virtualStart_ = frame.time;
      wallStarted_ = true;
    }
    std::this_thread::sleep_until(wallStart_ + std::chrono::nanoseconds(frame.time - virtualStart_));
  }
  bool StopRequested() override { return stopRequested.load(); }

 private:
  SDL_AudioDeviceID device_ = 0;
  bool wallStarted_ = false;
  std::chrono::steady_clock::time_point wallStart_;
  machine::VirtualTime virtualStart_ = 0;
};

}  // namespace

int RunPlay(const ModOptions& options, std::FILE* out, std::FILE* err) {
  std::vector<uint8_t> song;
  if (!PrepareSong(options, song, err)) return kExitFailure;

  SessionOutcome outcome;
  SpeakerHost speakers(err);
  SongAudioSink songAudio(speakers, outcome);
  machine::Machine pc(ModMachineConfig(options), songAudio);
  machine::CurrentMachine current(pc);

  // The status line needs a terminal, and gives way when the trace goes to a terminal too, where
  // the two would break each other up. With the trace sent to a file, both are written.
  const bool statusLine = isatty(fileno(err)) != 0 && !(options.trace && isatty(fileno(out)) != 0);
  SessionSettings settings;
  settings.song = &song;
  settings.masterVolume = options.masterVolume;
  if (options.limitSeconds) settings.maxSongTime = options.seconds;
  settings.onRow = [&](const RowStart& row) {
    if (options.trace) std::fprintf(out, "%s\n", TraceLine(row).c_str());
    if (statusLine) {
      // Whole seconds, printed as minutes and seconds: 125 becomes 2:05. The carriage return and
      // the padded widths let each row overwrite the one before.
      const uint64_t s = row.songTime / machine::kNanosecondsPerSecond;
      std::fprintf(err, "\r%3llu:%02llu  order %3u/%u  pattern %3u  row %2u  speed %2u  tempo %3u ",
                   static_cast<unsigned long long>(s / 60), static_cast<unsigned long long>(s % 60),
                   unsigned{row.order}, unsigned{outcome.songLength}, unsigned{row.pattern},
                   unsigned{row.row}, unsigned{row.speed}, unsigned{row.tempo});
      std::fflush(err);
    }
  };
  RunSongSession(pc, settings, outcome);
  if (statusLine) std::fputc('\n', err);
  // 130 is 128 plus the number of SIGINT, the shell's convention for Ctrl+C.
  return outcome.stop == StopReason::kHost ? 130 : 0;
}

}  // namespace modtool
