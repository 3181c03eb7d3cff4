#include "host/window/window_host.h"

#include <SDL.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

#include "host/core/options.h"
#include "host/core/pacer.h"
#include "host/core/wall_clock.h"
#include "host/core/presentation_parts.h"
#include "host/core/seek.h"
#include "host/window/audio_out.h"
#include "host/window/fade_in.h"
#include "host/window/video_out.h"
#include "host/window/volume.h"
#include "host/window/window_events.h"
#include "host/window/window_loss.h"
#include "host/window/window_stats.h"

namespace host {

namespace {

// The device's own buffer: small, so that the queue, not the device, holds
// the lead (512 frames are 11.6 ms).
constexpr uint16_t kDeviceBufferFrames = 512;
// How far the machine runs ahead of what is shown and heard. What is heard
// is that far behind the machine, plus at most the one frame that the
// machine runs past it: 45 to 60 ms.
constexpr int64_t kLeadNs = 45'000'000;
// More than this in the queue means the sound is stuck behind (a device that
// stopped pulling); it is dropped rather than heard late.
constexpr int64_t kMaxQueuedNs = 500'000'000;
// Frames waiting to be shown: the lead holds about four.
constexpr size_t kMaxPendingFrames = 32;
// The longest wait between two looks at the window's events.
constexpr int64_t kMaxSleepNs = 5'000'000;
// While paused nothing moves but the overlay and the keys.
constexpr int64_t kPausedPollNs = 15'000'000;
constexpr int64_t kDrainLimitNs = 1'000'000'000;
// A message of the host's stays this long over the picture.
constexpr int64_t kMessageNs = 2'500'000'000;
// The time bar stays this long after a seek or a move of the mouse.
constexpr int64_t kTimeBarNs = 3'000'000'000;
// The seeks of the arrow keys, with and without Shift.
constexpr int64_t kSeekStepNs = 5'000'000'000;
constexpr int64_t kSeekLittleStepNs = 1'000'000'000;
// The sound after a seek rises over 5 ms (a 200th of its rate).
constexpr uint32_t kFadeInsPerSecond = 200;
// The speeds of [ and ], in the pacer's quarters of real time.
constexpr int kSpeeds[] = {1, 2, 4, 8, 16};
// The program's notice for the viewer, at the start of the run.
constexpr int64_t kNoticeNs = 12'000'000'000;

void SleepUntil(int64_t wallNs, int64_t mostNs = kMaxSleepNs) {
  const int64_t now = WallNs();
  if (wallNs > now) std::this_thread::sleep_for(std::chrono::nanoseconds(std::min(wallNs - now, mostNs)));
}

std::chrono::steady_clock::time_point WallPoint(int64_t wallNs) {
  return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(wallNs));
}

void Say(const std::string& message) { std::fprintf(stderr, "%s: %s\n", kProgramName.data(), message.c_str()); }

class SdlWindowHost final : public WindowHost {
 public:
  explicit SdlWindowHost(const WindowSettings& settings)
      : screenshotDir_(settings.screenshotDir.empty() ? "." : settings.screenshotDir),
        volume_(settings.volumeDb),
        statsWanted_(WindowStats::Wanted()),
        startWallNs_(WallNs()),
        startCpuNs_(ThreadCpuNs()) {}
  ~SdlWindowHost() override;

  bool OpenVideo(bool fullscreen, const WindowSettings& settings, std::string& error) {
    return video_.Open(fullscreen, settings, error);
  }
  void OpenAudio(std::string& warning);

  // The machine's thread.
  void OnFrame(const machine::VgaFrame& frame) override;
  void OnAudio(const machine::AudioBlock& block) override;
  bool StopRequested() override { return closed_.load() || seekPending_.load(); }
  uint32_t TakeKeyPresses() override { return keyPresses_.exchange(0); }
  void OnLinger() override { lingering_.store(true); }

  // The window's thread.
  machine::RunResult Run(const std::function<machine::RunResult()>& run) override;
  bool Closed() const override { return closed_.load(); }
  bool QuitByKey() const override { return quitByKey_; }
  void Drain() override;
  void SetTimeline(const RunTimeline& timeline) override;
  bool TakeSeek(machine::VirtualTime& target) override;

  // A line over the picture, for forNs of wall time.
  void ShowMessage(std::string message, int64_t forNs = kMessageNs);

 private:
  // keysToMachine: keep the key presses for the machine; only while it runs.
  void PollEvents(bool keysToMachine = true);
  void HandleHostKeys();
  void HandleClicks();
  void TogglePause();
  void Seek(machine::VirtualTime target);
  void SeekBy(int64_t deltaNs);
  void StepOn();
  void StepBack();
  void ChangeSpeed(int by);
  machine::VirtualTime ShownTime() const;
  void ShowTimeBar() { timeBarUntilNs_ = WallNs() + kTimeBarNs; }
  void UpdateTimeBar(machine::VirtualTime elapsed);
  void UpdateTimeBar() { UpdateTimeBar(ShownTime()); }
  void SaveScreenshot();
  void UpdateOverlay();
  void ShowDueFrames();
  void Close();
  void FollowAudio(machine::VirtualTime now);  // with mutex_ held

  // The window's thread alone.
  std::string screenshotDir_;
  VideoOut video_;
  WindowEvents events_;
  bool quitByKey_ = false;
  bool stale_ = false;
  std::string message_;
  int64_t messageUntilNs_ = 0;
  int64_t pausedAtNs_ = 0;
  RunTimeline timeline_;
  std::vector<machine::VirtualTime> markTimes_;
  int64_t timeBarUntilNs_ = 0;
  // While paused: a seek came (the pace starts again from the frame shown
  // at the resume), or frames were stepped through (the resume seeks to
  // the frame shown, so that the sound starts with it).
  bool seekedWhilePaused_ = false;
  bool steppedWhilePaused_ = false;
  // A seek whose first frame is not shown yet: the next seek counts from
  // its moment, so that keys pressed quickly add up.
  bool seekInFlight_ = false;
  machine::VirtualTime lastSeekTarget_ = 0;

  // Both threads.
  std::atomic<bool> closed_ = false;
  std::atomic<uint32_t> keyPresses_ = 0;
  std::atomic<bool> seekPending_ = false;  // the run stops at its next retrace for a seek
  std::atomic<bool> lingering_ = false;  // the program has ended; its final screen stands
  std::mutex mutex_;  // guards what follows
  machine::VirtualTime seekTarget_ = 0;
  bool restartPace_ = false;    // the next frame or sound starts the pace at once
  bool presentNext_ = false;    // paused: the next frame to come is shown at once
  uint32_t stepFrames_ = 0;     // paused: retraces the machine may still run
  FadeIn fadeIn_;
  std::condition_variable wake_;  // the machine's wait: paused, resumed, closed
  std::condition_variable windowWake_;  // the window's wait: a frame to show at once
  bool paused_ = false;
  AudioOut audio_;
  Volume volume_;
  Pacer pacer_{kLeadNs};
  std::deque<std::unique_ptr<HeldFrame>> pending_;
  std::vector<std::unique_ptr<HeldFrame>> spare_;
  bool audioStarted_ = false;
  int64_t audioEndNs_ = 0;       // virtual time at the end of the sound queued so far
  uint64_t nextAudioFrame_ = 0;  // the card's frame that continues the sound queued so far
  int64_t lastQueuedAtNs_ = 0;   // wall time of the last block queued
  int64_t lastQueuedNs_ = 0;     // the queue's length just after it
  bool statsWanted_;
  WindowStats stats_;

  // The machine's thread alone.
  std::vector<int16_t> scaled_;

  int64_t startWallNs_;
  int64_t startCpuNs_;
  int64_t machineCpuNs_ = 0;  // written by the machine's thread before it ends
};

SdlWindowHost::~SdlWindowHost() {
  if (statsWanted_) {
    Say(stats_.Summary(WallNs() - startWallNs_, ThreadCpuNs() - startCpuNs_, machineCpuNs_));
    for (const std::string& line : stats_.SeekLines()) Say(line);
  }
  audio_.Close();
  video_.Close();
  // SDL's end of a window destroyed from outside would wait for it forever
  // (window_loss.h); the process ends soon after anyway.
  if (WindowLost()) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  } else {
    SDL_Quit();
  }
}

void SdlWindowHost::OpenAudio(std::string& warning) {
  if (std::string reason; !audio_.Open(kDeviceBufferFrames, reason)) {
    warning = "no sound device (" + reason + "); the run goes on without sound";
  }
}

void SdlWindowHost::Close() {
  closed_.store(true);
  std::lock_guard lock(mutex_);
  wake_.notify_all();
}

machine::RunResult SdlWindowHost::Run(const std::function<machine::RunResult()>& run) {
  std::atomic<bool> done = false;
  machine::RunResult result{0, false};
  // What the run could not go on without (memory) ends it here as well as
  // on the program's own thread: rethrown to the program's top once the
  // thread is joined, rather than ending the process from the thread.
  std::exception_ptr failure;
  std::thread machineThread([&] {
    // Named for profilers and top: the window's thread keeps the program's name.
    pthread_setname_np(pthread_self(), "machine");
    const int64_t cpuStart = ThreadCpuNs();
    try {
      result = run();
    } catch (...) {
      failure = std::current_exception();
    }
    machineCpuNs_ = ThreadCpuNs() - cpuStart;
    done.store(true);
  });
  while (!done.load()) {
    PollEvents();
    UpdateTimeBar();
    ShowDueFrames();
    int64_t wakeAt = WallNs() + (paused_ ? kPausedPollNs : kMaxSleepNs);
    std::unique_lock lock(mutex_);
    if (!paused_ && !pending_.empty()) wakeAt = std::min(wakeAt, pacer_.WallTimeOf(pending_.front()->time));
    // A seek's first frame, or a step's, is shown as soon as it comes.
    windowWake_.wait_until(lock, WallPoint(wakeAt), [&] {
      return presentNext_ && !pending_.empty() &&
             (paused_ || static_cast<int64_t>(pending_.front()->time) <= pacer_.ShownTime(WallNs()));
    });
  }
  machineThread.join();
  if (failure) std::rethrow_exception(failure);
  return result;
}

void SdlWindowHost::PollEvents(bool keysToMachine) {
  events_.keyPresses = 0;
  const int64_t cpuStart = statsWanted_ ? ThreadCpuNs() : 0;
  PollWindowEvents(events_);
  if (statsWanted_) {
    std::lock_guard lock(mutex_);
    stats_.InDriver(cpuStart);
  }
  if (keysToMachine) keyPresses_ += events_.keyPresses;
  // The final screen ends at a key, paused or not: the pause is over, and
  // the machine takes the key at its next retrace.
  if (keysToMachine && events_.keyPresses > 0 && paused_ && lingering_.load()) TogglePause();
  if (events_.closed) Close();
  stale_ = stale_ || events_.stale;
  events_.stale = false;
  if (std::exchange(events_.mouseMoved, false)) ShowTimeBar();
  HandleHostKeys();
  HandleClicks();
}

void SdlWindowHost::HandleHostKeys() {
  const std::vector<HostKey> keys = std::exchange(events_.hostKeys, {});
  for (const HostKey key : keys) {
    switch (key) {
      case HostKey::kFullscreen:
        video_.ToggleFullscreen();
        stale_ = true;
        break;
      case HostKey::kPause: TogglePause(); break;
      case HostKey::kScreenshot: SaveScreenshot(); break;
      case HostKey::kLouder:
      case HostKey::kSofter:
      case HostKey::kMute: {
        std::string level;
        {
          std::lock_guard lock(mutex_);
          if (key == HostKey::kLouder) volume_.Louder();
          if (key == HostKey::kSofter) volume_.Softer();
          if (key == HostKey::kMute) volume_.ToggleMute();
          // A level of a sound nobody hears would be a promise.
          level = audio_.IsOpen() ? volume_.Describe() : "no sound device";
        }
        ShowMessage(level);
        break;
      }
      case HostKey::kEscape:
        // As in a video player: full screen is left first.
        if (video_.Fullscreen()) {
          video_.ToggleFullscreen();
          stale_ = true;
          break;
        }
        [[fallthrough]];
      case HostKey::kQuit:
        quitByKey_ = true;
        Close();
        break;
      case HostKey::kBack: SeekBy(-kSeekStepNs); break;
      case HostKey::kOn: SeekBy(kSeekStepNs); break;
      case HostKey::kBackLittle: SeekBy(-kSeekLittleStepNs); break;
      case HostKey::kOnLittle: SeekBy(kSeekLittleStepNs); break;
      case HostKey::kRestart: Seek(0); break;
      case HostKey::kToCredits: Seek(PartStart(timeline_, PresentationPart::kCredits)); break;
      case HostKey::kFrameOn: StepOn(); break;
      case HostKey::kFrameBack: StepBack(); break;
      case HostKey::kSlower: ChangeSpeed(-1); break;
      case HostKey::kFaster: ChangeSpeed(1); break;
    }
  }
  UpdateOverlay();
  if (paused_) {
    UpdateTimeBar();
    video_.Redraw(stale_);
    stale_ = false;
  }
}

void SdlWindowHost::HandleClicks() {
  const std::vector<MouseClick> clicks = std::exchange(events_.clicks, {});
  for (const MouseClick& click : clicks) {
    ShowTimeBar();
    UpdateTimeBar();
    if (const std::optional<machine::VirtualTime> at = video_.TimeBarClick(click.x, click.y)) {
      Seek(*at);
    } else if (click.count == 2) {
      video_.ToggleFullscreen();
      stale_ = true;
    }
  }
}

machine::VirtualTime SdlWindowHost::ShownTime() const {
  const HeldFrame* shown = video_.Shown();
  return shown != nullptr ? shown->time : 0;
}

void SdlWindowHost::Seek(machine::VirtualTime target) {
  target = std::min(target, timeline_.lastFrameTime);
  seekInFlight_ = true;
  lastSeekTarget_ = target;
  {
    std::lock_guard lock(mutex_);
    seekTarget_ = target;
    seekPending_.store(true);
    // What the old run still had for the screen and the speakers is of no
    // use now; the machine drops the rest until its run has stopped.
    while (!pending_.empty()) {
      spare_.push_back(std::move(pending_.front()));
      pending_.pop_front();
    }
    audio_.Clear();
    presentNext_ = true;
    stepFrames_ = 0;
    wake_.notify_all();
    if (statsWanted_) stats_.SeekAsked(WallNs(), target);
  }
  if (paused_) {
    seekedWhilePaused_ = true;
    steppedWhilePaused_ = false;
  }
  ShowTimeBar();
}

void SdlWindowHost::SeekBy(int64_t deltaNs) {
  const int64_t target = static_cast<int64_t>(seekInFlight_ ? lastSeekTarget_ : ShownTime()) + deltaNs;
  Seek(target > 0 ? static_cast<machine::VirtualTime>(target) : 0);
}

// One frame on: the next one already made, or one more retrace of the
// machine, which then waits again.
void SdlWindowHost::StepOn() {
  if (!paused_) {
    TogglePause();
    return;
  }
  std::lock_guard lock(mutex_);
  presentNext_ = true;
  if (pending_.empty()) {
    ++stepFrames_;
    wake_.notify_all();
  }
  steppedWhilePaused_ = true;
  ShowTimeBar();
}

// One frame back: a seek to the retrace before the one shown.
void SdlWindowHost::StepBack() {
  if (!paused_) TogglePause();
  const machine::VirtualTime shown = ShownTime();
  Seek(shown > 0 ? SeekPointAt(shown - 1).time : 0);
}

void SdlWindowHost::ChangeSpeed(int by) {
  int speed = 0;
  {
    std::lock_guard lock(mutex_);
    const auto now = std::find(std::begin(kSpeeds), std::end(kSpeeds), pacer_.Speed());
    const auto at = std::clamp<std::ptrdiff_t>(now - std::begin(kSpeeds) + by, 0, std::ssize(kSpeeds) - 1);
    speed = kSpeeds[at];
    if (speed == pacer_.Speed()) return;
    pacer_.SetSpeed(speed);
  }
  // The queued sound is at the old speed: the run goes on afresh from the
  // frame shown.
  Seek(ShownTime());
  ShowMessage(speed == Pacer::kRealTimeQuarters ? "speed 1x"
              : speed < Pacer::kRealTimeQuarters ? "speed 1/" + std::to_string(Pacer::kRealTimeQuarters / speed) + "x"
                                                  : "speed " + std::to_string(speed / Pacer::kRealTimeQuarters) + "x");
}

void SdlWindowHost::UpdateTimeBar(machine::VirtualTime elapsed) {
  const bool shown = timeline_.lastFrameTime > 0 && (paused_ || WallNs() < timeBarUntilNs_);
  video_.ShowPointer(shown);
  if (!shown) {
    video_.SetTimeBar(std::nullopt);
    return;
  }
  TimeBarView view;
  view.elapsed = elapsed;
  view.total = timeline_.lastFrameTime;
  view.marks = markTimes_;
  view.part = std::string(PartName(PartAt(timeline_, view.elapsed)));
  {
    std::lock_guard lock(mutex_);
    view.speedQuarters = pacer_.Speed();
  }
  view.paused = paused_;
  video_.SetTimeBar(view);
}

void SdlWindowHost::SetTimeline(const RunTimeline& timeline) {
  timeline_ = timeline;
  markTimes_.clear();
  for (const PartMark& mark : timeline.marks) markTimes_.push_back(mark.time);
}

bool SdlWindowHost::TakeSeek(machine::VirtualTime& target) {
  std::lock_guard lock(mutex_);
  if (closed_.load() || !seekPending_.load()) return false;
  target = seekTarget_;
  seekPending_.store(false);
  lingering_.store(false);  // the new run's final screen is still to come
  while (!pending_.empty()) {
    spare_.push_back(std::move(pending_.front()));
    pending_.pop_front();
  }
  audio_.Clear();
  pacer_.Stop();
  restartPace_ = true;
  audioStarted_ = false;
  return true;
}

void SdlWindowHost::ShowMessage(std::string message, int64_t forNs) {
  message_ = std::move(message);
  messageUntilNs_ = WallNs() + forNs;
}

void SdlWindowHost::UpdateOverlay() {
  // While the time bar shows, it says "paused" itself.
  std::string text = paused_ && timeline_.lastFrameTime == 0 ? "paused" : "";
  if (!message_.empty() && WallNs() < messageUntilNs_) {
    text += (text.empty() ? "" : "  ") + message_;
  } else {
    message_.clear();
  }
  video_.SetOverlay(text);
}

void SdlWindowHost::TogglePause() {
  // The host's pause: the machine waits in its next OnFrame, so its virtual
  // clock stops with the picture and the sound; everything still to come
  // comes as much later as the pause took, from the same frame and sample,
  // with no frames rushed through.
  if (paused_ && steppedWhilePaused_) {
    // The sound queued before the steps no longer fits the picture: the run
    // goes on afresh from the frame shown.
    steppedWhilePaused_ = false;
    Seek(ShownTime());
  }
  std::lock_guard lock(mutex_);
  paused_ = !paused_;
  if (paused_) {
    pausedAtNs_ = WallNs();
    audio_.Pause(true);
    seekedWhilePaused_ = false;
  } else {
    if (seekedWhilePaused_) {
      // The new run's first frame is on the screen and its sound not yet
      // made: the pace starts from that frame now.
      if (pacer_.Started() && !seekPending_.load()) pacer_.StartAt(ShownTime(), WallNs());
      seekedWhilePaused_ = false;
    } else {
      const int64_t pausedNs = WallNs() - pausedAtNs_;
      pacer_.Delay(pausedNs);
      lastQueuedAtNs_ += pausedNs;  // the device took nothing meanwhile
    }
    stepFrames_ = 0;
    audio_.Pause(false);
    wake_.notify_all();
  }
  stale_ = true;
}

void SdlWindowHost::SaveScreenshot() {
  RgbPicture vga;
  RgbPicture window;
  std::string error;
  std::string names;
  const HeldFrame* shown = video_.Shown();
  if (shown == nullptr || !video_.Capture(vga, window, error) ||
      !SaveScreenshots(screenshotDir_, shown->time, vga, window, names, error)) {
    Say("screenshot: " + error);
    ShowMessage("screenshot failed");
  } else {
    Say("screenshot: " + names);
    ShowMessage("saved " + ScreenshotStem(shown->time) + ".png");
  }
  stale_ = true;
}

void SdlWindowHost::OnAudio(const machine::AudioBlock& block) {
  std::lock_guard lock(mutex_);
  if (seekPending_.load() || !audio_.IsOpen() || block.frames == 0 || block.rateHz == 0) return;
  const int64_t startNs = static_cast<int64_t>(block.firstFrameTime);
  // Sound before the first retrace starts the pace as a frame would.
  if (restartPace_) {
    pacer_.StartAt(block.firstFrameTime, WallNs());
    restartPace_ = false;
  }
  if (!pacer_.Started()) pacer_.ResumeAt(block.firstFrameTime, WallNs());
  if (!audioStarted_ && block.firstFrame > 0) fadeIn_.Start(block.rateHz / kFadeInsPerSecond);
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
    const int64_t waitNs = pacer_.WallTimeOf(block.firstFrameTime) - nowNs - audio_.DeviceBufferNs();
    if (waitNs > 0 && waitNs < kMaxQueuedNs) audio_.QueueSilence(waitNs);
  }
  audioStarted_ = true;
  audioEndNs_ = startNs + FramesToNs(block.frames, block.rateHz);
  nextAudioFrame_ = block.firstFrame + block.frames;
  // At another speed the same samples go out faster or slower, as from a
  // tape: the device's resampler takes them at the rate that gives it.
  machine::AudioBlock out = block;
  out.rateHz = static_cast<uint32_t>(uint64_t{block.rateHz} * static_cast<uint64_t>(pacer_.Speed()) /
                                     Pacer::kRealTimeQuarters);
  if (volume_.Muted() || volume_.LevelDb() != 0 || fadeIn_.Active()) {
    scaled_.assign(block.samples, block.samples + 2 * size_t{block.frames});
    volume_.Apply(scaled_.data(), scaled_.size());
    fadeIn_.Apply(scaled_.data(), block.frames);
    out.samples = scaled_.data();
  }
  audio_.Queue(out);
  lastQueuedAtNs_ = nowNs;
  lastQueuedNs_ = audio_.QueuedNs();
}

void SdlWindowHost::FollowAudio(machine::VirtualTime now) {
  if (!audio_.IsOpen() || !audio_.KeepsRealTime() || !audioStarted_) return;
  // Only while the sound flows: a card that went quiet, or a queue that ran
  // dry, says nothing about the device's clock.
  const int64_t queuedNs = audio_.QueuedNs();
  if (queuedNs == 0 || audioEndNs_ + pacer_.LeadNs() < static_cast<int64_t>(now)) return;
  // The queue holds wall time; at another speed more or less of the run.
  const int64_t aheadNs = (queuedNs + audio_.DeviceBufferNs()) * pacer_.Speed() / Pacer::kRealTimeQuarters;
  pacer_.FollowAudio(audioEndNs_ - aheadNs, WallNs());
}

void SdlWindowHost::OnFrame(const machine::VgaFrame& frame) {
  std::unique_lock lock(mutex_);
  if (closed_.load() || seekPending_.load()) return;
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
  // The first frame after a seek is shown at once.
  if (restartPace_) {
    pacer_.StartAt(frame.time, WallNs());
    restartPace_ = false;
  }
  if (presentNext_) windowWake_.notify_one();
  FollowAudio(frame.time);
  // The pace may move while waiting (a pause), so the time to go on is
  // asked again after every wake.
  while (!closed_.load() && !seekPending_.load()) {
    if (paused_) {
      if (stepFrames_ > 0) {
        --stepFrames_;
        break;
      }
      wake_.wait(lock);
      continue;
    }
    const int64_t resumeAt = pacer_.ResumeAt(frame.time, WallNs());
    if (WallNs() >= resumeAt) break;
    wake_.wait_until(lock, WallPoint(resumeAt));
  }
}

void SdlWindowHost::ShowDueFrames() {
  std::unique_ptr<HeldFrame> newest;
  int64_t dueWallNs = 0;
  {
    std::lock_guard lock(mutex_);
    if (paused_) {
      // Paused, only a seek's frame or a step's is shown, the next in line.
      if (!presentNext_ || pending_.empty()) return;
      newest = std::move(pending_.front());
      pending_.pop_front();
      dueWallNs = WallNs();
    } else {
      const int64_t shownNs = pacer_.ShownTime(WallNs());
      size_t due = 0;
      while (due < pending_.size() && static_cast<int64_t>(pending_[due]->time) <= shownNs) ++due;
      if (due > 0) {
        // Frames that came due together (a stall, or a display slower than
        // the VGA) show only as the newest.
        for (size_t i = 0; i + 1 < due; ++i) {
          spare_.push_back(std::move(pending_.front()));
          pending_.pop_front();
        }
        newest = std::move(pending_.front());
        pending_.pop_front();
        dueWallNs = pacer_.WallTimeOf(newest->time);
        if (statsWanted_) stats_.Skipped(due - 1);
      }
    }
    if (newest != nullptr) presentNext_ = false;
  }
  if (newest == nullptr) {
    video_.Redraw(stale_);
    stale_ = false;
    return;
  }
  // The bar moves with the frame about to be shown.
  seekInFlight_ = false;
  UpdateTimeBar(newest->time);
  // Outside the lock: a present may wait for the display or the X server,
  // and the machine goes on filling the sound queue meanwhile.
  const int64_t cpuStart = statsWanted_ ? ThreadCpuNs() : 0;
  const bool presented = video_.Present(*newest, stale_);
  stale_ = false;
  std::lock_guard lock(mutex_);
  if (statsWanted_) {
    stats_.InDriver(cpuStart);
    if (presented) stats_.Presented(WallNs() - dueWallNs);
    stats_.SeekShown(WallNs());
  }
  spare_.push_back(std::move(newest));
}

void SdlWindowHost::Drain() {
  int64_t giveUpAt = WallNs() + kDrainLimitNs;
  while (!closed_.load() && WallNs() < giveUpAt) {
    ShowDueFrames();
    bool empty = false;
    {
      std::lock_guard lock(mutex_);
      empty = audio_.QueuedBytes() == 0 && pending_.empty();
    }
    if (empty) break;
    SleepUntil(WallNs() + kMaxSleepNs);
    PollEvents(false);
    if (paused_) giveUpAt = WallNs() + kDrainLimitNs;  // the rest waits for the resume
  }
}

}  // namespace

std::unique_ptr<WindowHost> WindowHost::Open(bool fullscreen, const WindowSettings& settings, std::string& error,
                                             std::string& audioWarning) {
  // Ctrl+C is the program's to handle: it stops the run and the host's
  // end still runs.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  auto host = std::make_unique<SdlWindowHost>(settings);
  if (!host->OpenVideo(fullscreen, settings, error)) return nullptr;
  host->OpenAudio(audioWarning);
  if (!settings.notice.empty()) host->ShowMessage(settings.notice, kNoticeNs);
  return host;
}

}  // namespace host
