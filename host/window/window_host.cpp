#include "host/window/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <thread>
#include <utility>
#include <vector>

#include "host/core/pacer.h"
#include "host/core/wall_clock.h"
#include "host/window/audio_out.h"
#include "host/window/video_out.h"
#include "host/window/window_events.h"

namespace host {

namespace {

// The device's own buffer: small, so that the queue, not the device, holds
// the lead (512 frames are 11.6 ms).
constexpr uint16_t kDeviceBufferFrames = 512;
// More than this in the queue means the sound is stuck behind (a device that
// stopped pulling); it is dropped rather than heard late.
constexpr int64_t kMaxQueuedNs = 500'000'000;
// Frames waiting to be shown: the lead holds about five.
constexpr size_t kMaxPendingFrames = 32;
// The longest sleep between two looks at the window's events.
constexpr int64_t kMaxSleepNs = 10'000'000;
constexpr int64_t kDrainLimitNs = 1'000'000'000;

void SleepUntil(int64_t wallNs) {
  const int64_t now = WallNs();
  if (wallNs > now) std::this_thread::sleep_for(std::chrono::nanoseconds(std::min(wallNs - now, kMaxSleepNs)));
}

struct StoredFrame {
  machine::VirtualTime time = 0;
  FramePixels pixels;
  FramePalette palette;
};

class SdlWindowHost final : public WindowHost {
 public:
  ~SdlWindowHost() override;

  bool OpenVideo(bool fullscreen, std::string& error) { return video_.Open(fullscreen, error); }
  void OpenAudio(std::string& warning);

  void OnFrame(const machine::VgaFrame& frame) override;
  void OnAudio(const machine::AudioBlock& block) override;
  bool StopRequested() override { return events_.closed; }
  uint32_t TakeKeyPresses() override { return std::exchange(keyPresses_, 0); }
  bool Closed() const override { return events_.closed; }
  void Drain() override;

 private:
  // keysToMachine: keep the key presses for the machine; only while it runs.
  void PollEvents(bool keysToMachine = true);
  void FollowAudio(machine::VirtualTime now);
  void ShowDueFrames();

  VideoOut video_;
  AudioOut audio_;
  WindowEvents events_;
  uint32_t keyPresses_ = 0;
  bool audioStarted_ = false;
  int64_t audioEndNs_ = 0;  // virtual time at the end of the sound queued so far

  Pacer pacer_;
  std::deque<std::unique_ptr<StoredFrame>> pending_;
  std::vector<std::unique_ptr<StoredFrame>> spare_;
};

SdlWindowHost::~SdlWindowHost() {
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
  PollWindowEvents(events_);
  if (keysToMachine) keyPresses_ += events_.keyPresses;
}

void SdlWindowHost::OnAudio(const machine::AudioBlock& block) {
  if (!audio_.IsOpen() || block.frames == 0 || block.rateHz == 0) return;
  const int64_t startNs = static_cast<int64_t>(block.firstFrameTime);
  // Sound before the first retrace starts the pace as a frame would.
  if (!pacer_.Started()) pacer_.ResumeAt(block.firstFrameTime, WallNs());
  if (audio_.QueuedNs() > kMaxQueuedNs) audio_.Clear();
  if (audio_.QueuedBytes() == 0) {
    // Sound starting (or starting again after running dry) waits in the
    // queue until its picture is shown: silence fills the time between.
    const int64_t waitNs = startNs - pacer_.ShownTime(WallNs()) - audio_.DeviceBufferNs();
    if (waitNs > 0 && waitNs < kMaxQueuedNs) audio_.QueueSilence(waitNs);
  }
  audioStarted_ = true;
  audioEndNs_ = startNs + FramesToNs(block.frames, block.rateHz);
  audio_.Queue(block);
}

void SdlWindowHost::FollowAudio(machine::VirtualTime now) {
  if (!audio_.IsOpen() || !audioStarted_) return;
  // Only while the sound flows: a card that went quiet, or a queue that ran
  // dry, says nothing about the device's clock.
  const int64_t queuedNs = audio_.QueuedNs();
  if (queuedNs == 0 || audioEndNs_ + Pacer::kDefaultLeadNs < static_cast<int64_t>(now)) return;
  pacer_.FollowAudio(audioEndNs_ - queuedNs - audio_.DeviceBufferNs(), WallNs());
}

void SdlWindowHost::OnFrame(const machine::VgaFrame& frame) {
  PollEvents();
  if (events_.closed) return;

  std::unique_ptr<StoredFrame> stored;
  if (!spare_.empty()) {
    stored = std::move(spare_.back());
    spare_.pop_back();
  } else {
    stored = std::make_unique<StoredFrame>();
  }
  stored->time = frame.time;
  stored->pixels.width = frame.width;
  stored->pixels.height = frame.height;
  stored->pixels.indices.assign(frame.pixels,
                                frame.pixels + static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
  std::copy_n(frame.palette, kPaletteBytes, stored->palette.begin());
  pending_.push_back(std::move(stored));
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
  }
}

void SdlWindowHost::ShowDueFrames() {
  const int64_t shownNs = pacer_.ShownTime(WallNs());
  size_t due = 0;
  while (due < pending_.size() && static_cast<int64_t>(pending_[due]->time) <= shownNs) ++due;
  if (due == 0) return;
  // Frames that came due together (a stall) show only as the newest.
  const StoredFrame& newest = *pending_[due - 1];
  video_.Present(newest.pixels, newest.palette, events_.stale);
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
  }
}

}  // namespace

std::unique_ptr<WindowHost> WindowHost::Open(bool fullscreen, std::string& error, std::string& audioWarning) {
  // Ctrl+C is the program's to handle: it stops the run and the host's
  // end still runs. Scaling is by whole source pixels, never blurred.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  auto host = std::make_unique<SdlWindowHost>();
  if (!host->OpenVideo(fullscreen, error)) return nullptr;
  host->OpenAudio(audioWarning);
  return host;
}

}  // namespace host
