#include "host/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <thread>

#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "host/core/letterbox.h"
#include "host/core/pacer.h"
#include "platform/machine/machine.h"

namespace host {

namespace {

constexpr int kPixelCount = machine::kFrameWidth * machine::kFrameHeight;
constexpr int kPaletteBytes = 256 * 3;

// The VGA monitor shows the 320 x 200 picture on a 4:3 screen.
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;
constexpr int kWindowWidth = 960;
constexpr int kWindowHeight = 720;
constexpr int kMinWindowWidth = 320;
constexpr int kMinWindowHeight = 240;

constexpr int kDeviceRateHz = 44100;
constexpr int kDeviceChannels = 2;
constexpr int kDeviceFrameBytes = kDeviceChannels * static_cast<int>(sizeof(int16_t));
// The device's own buffer: small, so that the queue, not the device, holds
// the lead (512 frames are 11.6 ms).
constexpr Uint16 kDeviceBufferFrames = 512;
// More than this in the queue means the sound is stuck behind (a device that
// stopped pulling); it is dropped rather than heard late.
constexpr int64_t kMaxQueuedNs = 500'000'000;
// Frames waiting to be shown: the lead holds about five.
constexpr size_t kMaxPendingFrames = 32;
// The longest sleep between two looks at the window's events.
constexpr int64_t kMaxSleepNs = 10'000'000;
constexpr int64_t kDrainLimitNs = 1'000'000'000;

int64_t WallNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SleepUntil(int64_t wallNs) {
  const int64_t now = WallNs();
  if (wallNs > now) std::this_thread::sleep_for(std::chrono::nanoseconds(std::min(wallNs - now, kMaxSleepNs)));
}

int64_t FramesToNs(uint64_t frames, uint32_t rateHz) {
  return static_cast<int64_t>(frames * machine::kNanosecondsPerSecond / rateHz);
}

std::string SdlReason() {
  const char* reason = SDL_GetError();
  return reason != nullptr && *reason != '\0' ? reason : "no reason given";
}

// The 6-bit DAC components as 8-bit ones, the top bits repeated below so
// that 63 becomes 255.
uint32_t Argb(const uint8_t* rgb) {
  uint32_t argb = 0xFF000000u;
  for (int i = 0; i < 3; ++i) {
    const uint32_t c = rgb[i] & 0x3Fu;
    argb |= ((c << 2) | (c >> 4)) << (16 - 8 * i);
  }
  return argb;
}

// SDL falls back on drivers that draw nowhere when no display answers; a
// window there would be a run that nobody sees. Those count only when the
// user asks for them by name (SDL_VIDEODRIVER).
bool InitDisplay(std::string& reason) {
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (chosen != nullptr && *chosen != '\0') {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    reason = SdlReason();
    return false;
  }
  // Without a runtime directory a Wayland client library complains on
  // stderr before it fails; there is no compositor to find anyway.
  const bool waylandPossible = std::getenv("WAYLAND_DISPLAY") != nullptr || std::getenv("XDG_RUNTIME_DIR") != nullptr;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string_view name = SDL_GetVideoDriver(i);
    if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
    if (name == "wayland" && !waylandPossible) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, std::string(name).c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    // The first driver's reason is the telling one (X before the console).
    if (reason.empty()) reason = SdlReason();
  }
  if (std::getenv("DISPLAY") == nullptr) reason = "DISPLAY is not set";
  return false;
}

// Sound libraries print their own complaints on stderr while SDL looks for a
// device; the host says in one line what came of it.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

struct StoredFrame {
  machine::VirtualTime time = 0;
  std::array<uint8_t, kPixelCount> pixels;
  std::array<uint8_t, kPaletteBytes> palette;
};

class SdlWindowHost final : public WindowHost {
 public:
  ~SdlWindowHost() override;

  bool OpenVideo(bool fullscreen, std::string& error);
  void OpenAudio(std::string& warning);

  void OnFrame(const machine::VgaFrame& frame) override;
  void OnAudio(const machine::AudioBlock& block) override;
  bool StopRequested() override { return closed_; }
  bool Closed() const override { return closed_; }
  void Drain() override;

 private:
  // keysToMachine: raise IRQ 1 for key events; only while the machine runs.
  void PollEvents(bool keysToMachine = true);
  void Queue(const int16_t* samples, uint32_t frames);
  int64_t QueuedNs() const;
  void FollowAudio(machine::VirtualTime now);
  void ShowDueFrames();
  void Present(const StoredFrame& frame);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_AudioDeviceID audio_ = 0;
  int64_t deviceBufferNs_ = 0;
  // Converts the card's output when it runs at another rate than 44100 Hz
  // (more than 14 voices active).
  SDL_AudioStream* resampler_ = nullptr;
  uint32_t resamplerRateHz_ = 0;
  std::vector<uint8_t> resampled_;
  std::vector<int16_t> silence_;
  bool audioStarted_ = false;
  int64_t audioEndNs_ = 0;  // virtual time at the end of the sound queued so far

  Pacer pacer_;
  std::deque<std::unique_ptr<StoredFrame>> pending_;
  std::vector<std::unique_ptr<StoredFrame>> spare_;
  std::array<uint32_t, kPixelCount> argb_;
  StoredFrame shown_;           // the frame in the window now
  bool windowStale_ = true;     // resized or uncovered: draw even an unchanged frame
  bool closed_ = false;
};

SdlWindowHost::~SdlWindowHost() {
  if (audio_ != 0) SDL_CloseAudioDevice(audio_);
  if (resampler_ != nullptr) SDL_FreeAudioStream(resampler_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_Quit();
}

bool SdlWindowHost::OpenVideo(bool fullscreen, std::string& error) {
  const auto fail = [&](std::string_view what) {
    error = std::string(what) + " (" + SdlReason() + "); use --headless to run without a window";
    return false;
  };
  if (std::string reason; !InitDisplay(reason)) {
    error = "cannot open a window: no display found (" + reason + "); use --headless to run without a window";
    return false;
  }

  int width = kWindowWidth;
  int height = kWindowHeight;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    // A smaller screen gets the largest 4:3 window that fits it.
    width = std::min(width, usable.w * 9 / 10);
    height = std::min(height, usable.h * 9 / 10);
    width = std::max(kMinWindowWidth, std::min(width, height * kAspectWidth / kAspectHeight));
    height = std::max(kMinWindowHeight, width * kAspectHeight / kAspectWidth);
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("sammalkuu", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (window_ == nullptr) return fail("cannot open a window");
  SDL_SetWindowMinimumSize(window_, kMinWindowWidth, kMinWindowHeight);

  // Pacing is ours: a renderer waiting for the monitor's retrace would hold
  // the machine at the monitor's rate instead of the VGA's 70 Hz.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) return fail("cannot draw in the window");
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               machine::kFrameWidth, machine::kFrameHeight);
  if (texture_ == nullptr) return fail("cannot draw in the window");
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  if (fullscreen) SDL_ShowCursor(SDL_DISABLE);

  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  return true;
}

void SdlWindowHost::OpenAudio(std::string& warning) {
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    warning = "no sound device (" + SdlReason() + "); the run goes on without sound";
    return;
  }
  SDL_AudioSpec want{};
  want.freq = kDeviceRateHz;
  want.format = AUDIO_S16SYS;
  want.channels = kDeviceChannels;
  want.samples = kDeviceBufferFrames;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the device really takes.
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audio_ == 0) {
    warning = "no sound device (" + SdlReason() + "); the run goes on without sound";
    return;
  }
  deviceBufferNs_ = FramesToNs(have.samples, kDeviceRateHz);
  SDL_PauseAudioDevice(audio_, 0);
}

void SdlWindowHost::PollEvents(bool keysToMachine) {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_QUIT:
        closed_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          windowStale_ = true;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // Make and break codes both interrupt, typematic repeats too.
        if (keysToMachine) machine::Current().RaiseIrq(1);
        break;
      default:
        break;
    }
  }
}

int64_t SdlWindowHost::QueuedNs() const {
  return FramesToNs(SDL_GetQueuedAudioSize(audio_) / kDeviceFrameBytes, kDeviceRateHz);
}

void SdlWindowHost::Queue(const int16_t* samples, uint32_t frames) {
  SDL_QueueAudio(audio_, samples, frames * static_cast<uint32_t>(kDeviceFrameBytes));
}

void SdlWindowHost::OnAudio(const machine::AudioBlock& block) {
  if (audio_ == 0 || block.frames == 0 || block.rateHz == 0) return;
  const int64_t startNs = static_cast<int64_t>(block.firstFrameTime);
  // Sound before the first retrace starts the pace as a frame would.
  if (!pacer_.Started()) pacer_.ResumeAt(block.firstFrameTime, WallNs());
  if (QueuedNs() > kMaxQueuedNs) SDL_ClearQueuedAudio(audio_);
  if (SDL_GetQueuedAudioSize(audio_) == 0) {
    // Sound starting (or starting again after running dry) waits in the
    // queue until its picture is shown: silence fills the time between.
    const int64_t waitNs = startNs - pacer_.ShownTime(WallNs()) - deviceBufferNs_;
    if (waitNs > 0 && waitNs < kMaxQueuedNs) {
      silence_.assign(static_cast<size_t>(waitNs * kDeviceRateHz / 1'000'000'000) * kDeviceChannels, 0);
      Queue(silence_.data(), static_cast<uint32_t>(silence_.size() / kDeviceChannels));
    }
  }
  audioStarted_ = true;
  audioEndNs_ = startNs + FramesToNs(block.frames, block.rateHz);

  if (block.rateHz == kDeviceRateHz) {
    Queue(block.samples, block.frames);
    return;
  }
  if (resampler_ == nullptr || resamplerRateHz_ != block.rateHz) {
    if (resampler_ != nullptr) SDL_FreeAudioStream(resampler_);
    resampler_ = SDL_NewAudioStream(AUDIO_S16SYS, kDeviceChannels, static_cast<int>(block.rateHz), AUDIO_S16SYS,
                                    kDeviceChannels, kDeviceRateHz);
    resamplerRateHz_ = block.rateHz;
    if (resampler_ == nullptr) return;
  }
  SDL_AudioStreamPut(resampler_, block.samples, static_cast<int>(block.frames) * kDeviceFrameBytes);
  const int available = SDL_AudioStreamAvailable(resampler_);
  if (available <= 0) return;
  resampled_.resize(static_cast<size_t>(available));
  const int got = SDL_AudioStreamGet(resampler_, resampled_.data(), available);
  if (got > 0) SDL_QueueAudio(audio_, resampled_.data(), static_cast<uint32_t>(got));
}

void SdlWindowHost::FollowAudio(machine::VirtualTime now) {
  if (audio_ == 0 || !audioStarted_) return;
  // Only while the sound flows: a card that went quiet, or a queue that ran
  // dry, says nothing about the device's clock.
  const int64_t queuedNs = QueuedNs();
  if (queuedNs == 0 || audioEndNs_ + Pacer::kDefaultLeadNs < static_cast<int64_t>(now)) return;
  pacer_.FollowAudio(audioEndNs_ - queuedNs - deviceBufferNs_, WallNs());
}

void SdlWindowHost::OnFrame(const machine::VgaFrame& frame) {
  PollEvents();
  if (closed_) return;

  std::unique_ptr<StoredFrame> stored;
  if (!spare_.empty()) {
    stored = std::move(spare_.back());
    spare_.pop_back();
  } else {
    stored = std::make_unique<StoredFrame>();
  }
  stored->time = frame.time;
  std::copy_n(frame.pixels, kPixelCount, stored->pixels.begin());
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
    if (WallNs() >= resumeAt || closed_) break;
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
  Present(*pending_[due - 1]);
  for (size_t i = 0; i < due; ++i) {
    spare_.push_back(std::move(pending_.front()));
    pending_.pop_front();
  }
}

void SdlWindowHost::Present(const StoredFrame& frame) {
  // Most retraces show what the last one showed (a still title, a fade at
  // rest); drawing it again would only keep the display busy.
  if (!windowStale_ && frame.pixels == shown_.pixels && frame.palette == shown_.palette) return;
  shown_.pixels = frame.pixels;
  shown_.palette = frame.palette;
  windowStale_ = false;
  std::array<uint32_t, 256> colours;
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = Argb(&frame.palette[3 * i]);
  for (size_t i = 0; i < argb_.size(); ++i) argb_[i] = colours[frame.pixels[i]];
  SDL_UpdateTexture(texture_, nullptr, argb_.data(), machine::kFrameWidth * static_cast<int>(sizeof(uint32_t)));

  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const PictureRect picture = Letterbox(outputWidth, outputHeight);
  const SDL_Rect target{picture.x, picture.y, picture.width, picture.height};
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

void SdlWindowHost::Drain() {
  const int64_t giveUpAt = WallNs() + kDrainLimitNs;
  while (!closed_ && WallNs() < giveUpAt) {
    ShowDueFrames();
    const bool soundLeft = audio_ != 0 && SDL_GetQueuedAudioSize(audio_) > 0;
    if (!soundLeft && pending_.empty()) break;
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
