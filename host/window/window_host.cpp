#include "host/window/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <thread>
#include <utility>
#include <vector>

#include "host/core/options.h"
#include "host/core/pacer.h"
#include "host/core/wall_clock.h"
#include "host/window/audio_out.h"
#include "host/window/video_out.h"
#include "host/window/volume.h"
#include "host/window/window_events.h"
#include "host/window/window_stats.h"

namespace host {

namespace {

// The device's own buffer: small, so that the queue, not the device, holds
// the lead (512 frames are 11.6 ms).
constexpr uint16_t kDeviceBufferFrames = 512;
// How far the machine runs ahead of what is shown and heard. What is heard
// is that far behind the machine, plus at most the one frame that the
// machine runs past it: 45 to 60 ms. Less leaves too little sound queued
// to ride over a busy moment on a loaded machine.
constexpr int64_t kLeadNs = 45'000'000;
// More than this in the queue means the sound is stuck behind (a device that
// stopped pulling); it is dropped rather than heard late.
constexpr int64_t kMaxQueuedNs = 500'000'000;
// Frames waiting to be shown: the lead holds about three.
constexpr size_t kMaxPendingFrames = 32;
// The longest sleep between two looks at the window's events.
constexpr int64_t kMaxSleepNs = 10'000'000;
// While paused nothing moves but the overlay and the keys.
constexpr int64_t kPausedPollNs = 15'000'000;
constexpr int64_t kDrainLimitNs = 1'000'000'000;
// A message of the host's stays this long over the picture.
constexpr int64_t kMessageNs = 2'500'000'000;

void SleepUntil(int64_t wallNs, int64_t mostNs = kMaxSleepNs) {
  const int64_t now = WallNs();
  if (wallNs > now) std::this_thread::sleep_for(std::chrono::nanoseconds(std::min(wallNs - now, mostNs)));
}

void Say(const std::string& message) { std::fprintf(stderr, "%s: %s\n", kProgramName.data(), message.c_str()); }

class SdlWindowHost final : public WindowHost {
 public:
  SdlWindowHost() : statsWanted_(WindowStats::Wanted()), startWallNs_(WallNs()), startCpuNs_(ThreadCpuNs()) {}
  ~SdlWindowHost() override;

  bool OpenVideo(bool fullscreen, const WindowSettings& settings, std::string& error) {
    return video_.Open(fullscreen, settings, error);
  }
  void OpenAudio(std::string& warning);

  void OnFrame(const machine::VgaFrame& frame) override;
  void OnAudio(const machine::AudioBlock& block) override;
  bool StopRequested() override { return events_.closed; }
  uint32_t TakeKeyPresses() override { return std::exchange(keyPresses_, 0); }
  bool Closed() const override { return events_.closed; }
  bool QuitByKey() const override { return quitByKey_; }
  void Drain() override;

 private:
  // keysToMachine: keep the key presses for the machine; only while it runs.
  void PollEvents(bool keysToMachine = true);
  void HandleHostKeys();
  void TogglePause();
  void SaveScreenshot();
  void ShowMessage(std::string message);
  void UpdateOverlay();
  void HoldWhilePaused();
  void FollowAudio(machine::VirtualTime now);
  void ShowDueFrames();
  bool PresentTimed(const HeldFrame& frame, bool stale);

  VideoOut video_;
  AudioOut audio_;
  Volume volume_;
  std::vector<int16_t> scaled_;
  WindowEvents events_;
  uint32_t keyPresses_ = 0;
  bool quitByKey_ = false;
  bool paused_ = false;
  bool audioStarted_ = false;
  int64_t audioEndNs_ = 0;      // virtual time at the end of the sound queued so far
  uint64_t nextAudioFrame_ = 0;  // the card's frame that continues the sound queued so far
  int64_t lastQueuedAtNs_ = 0;   // wall time of the last block queued
  int64_t lastQueuedNs_ = 0;     // the queue's length just after it
  std::string message_;
  int64_t messageUntilNs_ = 0;

  Pacer pacer_{kLeadNs};
  std::deque<std::unique_ptr<HeldFrame>> pending_;
  std::vector<std::unique_ptr<HeldFrame>> spare_;

  bool statsWanted_;
  WindowStats stats_;
  int64_t startWallNs_;
  int64_t startCpuNs_;
};

SdlWindowHost::~SdlWindowHost() {
  if (statsWanted_) Say(stats_.Summary(WallNs() - startWallNs_, ThreadCpuNs() - startCpuNs_));
  audio_.Close();
  video_.Close();
  SDL_Quit();
}

void SdlWindowHost::OpenAudio(std::string& warning) {
  if (std::string reason; !audio_.Open(kDeviceBufferFrames, reason)) {
    warning = "no sound device (" + reason + "); the run goes on without sound";
  }
}

void SdlWindowHost::PollEvents(bool keysToMachine) {
  events_.keyPresses = 0;
  const int64_t cpuStart = statsWanted_ ? ThreadCpuNs() : 0;
  PollWindowEvents(events_);
  if (statsWanted_) stats_.InDriver(cpuStart);
  if (keysToMachine) keyPresses_ += events_.keyPresses;
  HandleHostKeys();
}

void SdlWindowHost::HandleHostKeys() {
  // Taken out first: a pause waits for more keys inside.
  std::vector<HostKey> keys = std::exchange(events_.hostKeys, {});
  for (const HostKey key : keys) {
    switch (key) {
      case HostKey::kFullscreen:
        video_.ToggleFullscreen();
        events_.stale = true;
        break;
      case HostKey::kPause: TogglePause(); break;
      case HostKey::kScreenshot: SaveScreenshot(); break;
      case HostKey::kLouder:
        volume_.Louder();
        ShowMessage(volume_.Describe());
        break;
      case HostKey::kSofter:
        volume_.Softer();
        ShowMessage(volume_.Describe());
        break;
      case HostKey::kMute:
        volume_.ToggleMute();
        ShowMessage(volume_.Describe());
        break;
      case HostKey::kQuit:
        quitByKey_ = true;
        events_.closed = true;
        break;
    }
  }
  UpdateOverlay();
}

void SdlWindowHost::ShowMessage(std::string message) {
  message_ = std::move(message);
  messageUntilNs_ = WallNs() + kMessageNs;
}

void SdlWindowHost::UpdateOverlay() {
  std::string text = paused_ ? "paused" : "";
  if (!message_.empty() && WallNs() < messageUntilNs_) {
    text += (text.empty() ? "" : "  ") + message_;
  } else {
    message_.clear();
  }
  video_.SetOverlay(text);
}

void SdlWindowHost::TogglePause() {
  // The host's pause: the machine is held inside this sink call, so its
  // virtual clock stops with the picture and the sound.
  paused_ = !paused_;
  events_.stale = true;
}

void SdlWindowHost::HoldWhilePaused() {
  if (!paused_) return;
  audio_.Pause(true);
  const int64_t pausedAt = WallNs();
  while (paused_ && !events_.closed) {
    UpdateOverlay();
    video_.Redraw(events_.stale);
    events_.stale = false;
    SleepUntil(WallNs() + kPausedPollNs, kPausedPollNs);
    PollEvents();
  }
  // Everything still to come comes as much later as the pause took: the
  // same sample and the same frame follow, with no frames rushed through.
  const int64_t pausedNs = WallNs() - pausedAt;
  pacer_.Delay(pausedNs);
  lastQueuedAtNs_ += pausedNs;  // the device took nothing meanwhile
  audio_.Pause(false);
}

void SdlWindowHost::SaveScreenshot() {
  RgbPicture vga;
  RgbPicture window;
  std::string error;
  std::string names;
  const HeldFrame* shown = video_.Shown();
  if (shown == nullptr || !video_.Capture(vga, window, error) ||
      !SaveScreenshots(".", shown->time, vga, window, names, error)) {
    Say("screenshot: " + error);
    ShowMessage("screenshot failed");
  } else {
    Say("screenshot: " + names);
    ShowMessage("saved " + ScreenshotStem(shown->time) + ".png");
  }
  events_.stale = true;
}

void SdlWindowHost::OnAudio(const machine::AudioBlock& block) {
  if (!audio_.IsOpen() || block.frames == 0 || block.rateHz == 0) return;
  const int64_t startNs = static_cast<int64_t>(block.firstFrameTime);
  // Sound before the first retrace starts the pace as a frame would.
  if (!pacer_.Started()) pacer_.ResumeAt(block.firstFrameTime, WallNs());
  if (audio_.QueuedNs() > kMaxQueuedNs) audio_.Clear();
  const int64_t queuedNs = audio_.QueuedNs();
  const int64_t nowNs = WallNs();
  if (statsWanted_ && audioStarted_ && block.firstFrame == nextAudioFrame_) {
    stats_.QueueSeen(queuedNs);
    // The card's sound comes without a break: if more wall time passed
    // since the last block than the queue and the device's buffer held
    // then, the device ran dry and a gap was heard.
    if (nowNs - lastQueuedAtNs_ > lastQueuedNs_ + audio_.DeviceBufferNs()) stats_.Underrun();
  }
  if (queuedNs == 0) {
    // Sound starting (or starting again after running dry) waits in the
    // queue until its picture is shown: silence fills the time between.
    const int64_t waitNs = startNs - pacer_.ShownTime(WallNs()) - audio_.DeviceBufferNs();
    if (waitNs > 0 && waitNs < kMaxQueuedNs) audio_.QueueSilence(waitNs);
  }
  audioStarted_ = true;
  audioEndNs_ = startNs + FramesToNs(block.frames, block.rateHz);
  nextAudioFrame_ = block.firstFrame + block.frames;
  if (volume_.Muted() || volume_.LevelDb() != 0) {
    scaled_.assign(block.samples, block.samples + 2 * size_t{block.frames});
    volume_.Apply(scaled_.data(), scaled_.size());
    machine::AudioBlock scaledBlock = block;
    scaledBlock.samples = scaled_.data();
    audio_.Queue(scaledBlock);
  } else {
    audio_.Queue(block);
  }
  lastQueuedAtNs_ = nowNs;
  lastQueuedNs_ = audio_.QueuedNs();
}

void SdlWindowHost::FollowAudio(machine::VirtualTime now) {
  if (!audio_.IsOpen() || !audioStarted_) return;
  // Only while the sound flows: a card that went quiet, or a queue that ran
  // dry, says nothing about the device's clock.
  const int64_t queuedNs = audio_.QueuedNs();
  if (queuedNs == 0 || audioEndNs_ + pacer_.LeadNs() < static_cast<int64_t>(now)) return;
  pacer_.FollowAudio(audioEndNs_ - queuedNs - audio_.DeviceBufferNs(), WallNs());
}

void SdlWindowHost::OnFrame(const machine::VgaFrame& frame) {
  PollEvents();
  HoldWhilePaused();
  if (events_.closed) return;

  std::unique_ptr<HeldFrame> held;
  if (!spare_.empty()) {
    held = std::move(spare_.back());
    spare_.pop_back();
  } else {
    held = std::make_unique<HeldFrame>();
  }
  held->Take(frame);
  pending_.push_back(std::move(held));
  if (pending_.size() > kMaxPendingFrames) {
    spare_.push_back(std::move(pending_.front()));
    pending_.pop_front();
  }

  FollowAudio(frame.time);
  const int64_t resumeAt = pacer_.ResumeAt(frame.time, WallNs());
  for (;;) {
    ShowDueFrames();
    int64_t wakeAt = resumeAt;
    if (!pending_.empty()) wakeAt = std::min(wakeAt, pacer_.WallTimeOf(pending_.front()->time));
    if (WallNs() >= resumeAt || events_.closed) break;
    SleepUntil(wakeAt);
    PollEvents();
    HoldWhilePaused();
  }
}

bool SdlWindowHost::PresentTimed(const HeldFrame& frame, bool stale) {
  const int64_t cpuStart = statsWanted_ ? ThreadCpuNs() : 0;
  const bool presented = video_.Present(frame, stale);
  if (statsWanted_) {
    stats_.InDriver(cpuStart);
    if (presented) stats_.Presented(WallNs() - pacer_.WallTimeOf(frame.time));
  }
  return presented;
}

void SdlWindowHost::ShowDueFrames() {
  const int64_t shownNs = pacer_.ShownTime(WallNs());
  size_t due = 0;
  while (due < pending_.size() && static_cast<int64_t>(pending_[due]->time) <= shownNs) ++due;
  if (due == 0) {
    if (events_.stale) video_.Redraw(true);
    events_.stale = false;
    return;
  }
  // Frames that came due together (a stall, or a display slower than the
  // VGA) show only as the newest.
  PresentTimed(*pending_[due - 1], events_.stale);
  if (statsWanted_) stats_.Skipped(due - 1);
  events_.stale = false;
  for (size_t i = 0; i < due; ++i) {
    spare_.push_back(std::move(pending_.front()));
    pending_.pop_front();
  }
}

void SdlWindowHost::Drain() {
  const int64_t giveUpAt = WallNs() + kDrainLimitNs;
  while (!events_.closed && WallNs() < giveUpAt) {
    ShowDueFrames();
    if (audio_.QueuedBytes() == 0 && pending_.empty()) break;
    SleepUntil(WallNs() + kMaxSleepNs);
    PollEvents(false);
    HoldWhilePaused();
  }
}

}  // namespace

std::unique_ptr<WindowHost> WindowHost::Open(bool fullscreen, const WindowSettings& settings, std::string& error,
                                             std::string& audioWarning) {
  // Ctrl+C is the program's to handle: it stops the run and the host's
  // end still runs.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  auto host = std::make_unique<SdlWindowHost>();
  if (!host->OpenVideo(fullscreen, settings, error)) return nullptr;
  host->OpenAudio(audioWarning);
  return host;
}

}  // namespace host
