/*
 * Sound reaches SDL's device queue by one of two ways: blocks at kRateHz pass straight on, others
 * first go through a conversion stream kept from block to block. Open must succeed before sound is
 * taken. While device_ is 0, Queue, QueueSilence, Clear and Pause do nothing and the queue reads
 * as empty, so a caller can run on without a device. QueueFrames leaves that check to its callers.
 */
#include "host/window/audio_out.h"

#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <string_view>

#include "host/window/sdl_reason.h"

namespace host {

namespace {

// Sound libraries print their own complaints on stderr while SDL looks for a
// device; the host says in one line what came of it.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY);
    // Stderr is replaced only when its copy was saved, as the destructor could not bring it back
    // otherwise. The swap holds for the whole process, other threads included.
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

}  // namespace

struct AudioOut::Resampler {
  SDL_AudioStream* stream = nullptr;
  uint32_t rateHz = 0;
  std::vector<uint8_t> converted;
};

AudioOut::AudioOut() : resampler_(std::make_unique<Resampler>()) {}

AudioOut::~AudioOut() { Close(); }

int64_t FramesToNs(uint64_t frames, uint32_t rateHz) {
  // Multiplying first keeps the part below a second: 1024 frames at 44100 Hz give 23219954 ns,
  // where dividing first would give 0. rateHz must not be 0.
  return static_cast<int64_t>(frames * machine::kNanosecondsPerSecond / rateHz);
}

bool AudioOut::Open(uint16_t bufferFrames, std::string& reason) {
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    reason = SdlReason();
    return false;
  }
  // Set before the device is tried, so that Close also shuts the subsystem down after a failed
  // open.
  subsystemStarted_ = true;
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(kRateHz);
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(kChannels);
  want.samples = bufferFrames;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the device really takes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    reason = SdlReason();
    return false;
  }
  deviceBufferNs_ = FramesToNs(have.samples, kRateHz);
  const char* driver = SDL_GetCurrentAudioDriver();
  const std::string_view name = driver != nullptr ? driver : "";
  keepsRealTime_ = name != "dummy" && name != "disk";
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioOut::Close() {
  // The device and the stream go before the subsystem. Each handle is reset, so the destructor can
  // follow an earlier Close.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (resampler_->stream != nullptr) SDL_FreeAudioStream(resampler_->stream);
  resampler_->stream = nullptr;
  if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystemStarted_ = false;
}

uint32_t AudioOut::QueuedBytes() const { return device_ != 0 ? SDL_GetQueuedAudioSize(device_) : 0; }

int64_t AudioOut::QueuedNs() const { return FramesToNs(QueuedBytes() / kFrameBytes, kRateHz); }

void AudioOut::Clear() {
  if (device_ != 0) SDL_ClearQueuedAudio(device_);
}

void AudioOut::Pause(bool paused) {
  if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void AudioOut::QueueFrames(const int16_t* samples, uint32_t frames) {
  SDL_QueueAudio(device_, samples, frames * kFrameBytes);
}

void AudioOut::QueueSilence(int64_t ns) {
  if (device_ == 0 || ns <= 0) return;
  // A part of a frame is dropped: 10 ms is 441 frames, which makes 882 zero samples for two
  // channels.
  silence_.assign(static_cast<size_t>(ns * kRateHz / 1'000'000'000) * kChannels, 0);
  QueueFrames(silence_.data(), static_cast<uint32_t>(silence_.size() / kChannels));
}

void AudioOut::Queue(const machine::AudioBlock& block) {
  if (device_ == 0 || block.frames == 0 || block.rateHz == 0) return;
  if (block.rateHz == kRateHz) {
    QueueFrames(block.samples, block.frames);
    return;
  }
  Resampler& r = *resampler_;
  // A stream lives as long as the rate stays the same, which carries the conversion smoothly
  // across block borders. A new rate starts afresh and drops what the old stream still held.
  if (r.stream == nullptr || r.rateHz != block.rateHz) {
    if (r.stream != nullptr) SDL_FreeAudioStream(r.stream);
    r.stream = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(kChannels), static_cast<int>(block.rateHz),
                                  AUDIO_S16SYS, static_cast<Uint8>(kChannels), static_cast<int>(kRateHz));
    r.rateHz = block.rateHz;
    if (r.stream == nullptr) return;
  }
  SDL_AudioStreamPut(r.stream, block.samples, static_cast<int>(block.frames * kFrameBytes));
  const int available = SDL_AudioStreamAvailable(r.stream);
  // The stream may hold back samples until more input comes; they then leave with a later block.
  if (available <= 0) return;
  r.converted.resize(static_cast<size_t>(available));
  const int got = SDL_AudioStreamGet(r.stream, r.converted.data(), available);
  if (got > 0) SDL_QueueAudio(device_, r.converted.data(), static_cast<uint32_t>(got));
}

}  // namespace host
