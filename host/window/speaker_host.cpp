#include "host/window/speaker_host.h"

#include <SDL.h>

#include <chrono>
#include <thread>
#include <utility>

#include "host/core/wall_clock.h"

namespace host {

namespace {

constexpr uint16_t kDeviceBufferFrames = 1024;
// Enough queued sound to ride over a busy moment, little enough to follow
// the song's rows on the status line without a visible lag.
constexpr int64_t kQueueTargetNs = 60'000'000;
// The sound after a cut rises over 5 ms (a 200th of its rate).
constexpr uint32_t kFadeInsPerSecond = 200;

}  // namespace

SpeakerHost::SpeakerHost(const std::atomic<bool>& stop, std::string& warning) : stop_(stop) {
  if (std::string reason; !audio_.Open(kDeviceBufferFrames, reason)) warning = reason;
}

SpeakerHost::~SpeakerHost() {
  while (audio_.QueuedBytes() > 0 && !stop_.load()) SDL_Delay(5);
}

void SpeakerHost::OnAudio(const machine::AudioBlock& block) {
  if (block.frames == 0 || block.samples == nullptr) return;
  if (std::exchange(fadeNext_, false)) fadeIn_.Start(block.rateHz / kFadeInsPerSecond);
  if (!fadeIn_.Active() && !volume_.Muted() && volume_.LevelDb() == 0) {
    audio_.Queue(block);
    return;
  }
  scaled_.assign(block.samples, block.samples + 2 * size_t{block.frames});
  volume_.Apply(scaled_.data(), scaled_.size());
  fadeIn_.Apply(scaled_.data(), block.frames);
  machine::AudioBlock scaledBlock = block;
  scaledBlock.samples = scaled_.data();
  audio_.Queue(scaledBlock);
}

void SpeakerHost::Hold(bool held) {
  audio_.Pause(held);
  // Without a device the wall clock paces: it starts again after a pause.
  wallStarted_ = false;
}

void SpeakerHost::Drop() {
  audio_.Clear();
  fadeNext_ = true;
  wallStarted_ = false;
}

void SpeakerHost::OnFrame(const machine::VgaFrame& frame) {
  if (audio_.IsOpen()) {
    while (audio_.QueuedNs() > kQueueTargetNs && !stop_.load()) SDL_Delay(2);
    return;
  }
  if (!wallStarted_) {
    wallStartNs_ = WallNs();
    virtualStart_ = frame.time;
    wallStarted_ = true;
  }
  const int64_t dueNs = wallStartNs_ + static_cast<int64_t>(frame.time - virtualStart_);
  const int64_t now = WallNs();
  if (dueNs > now) std::this_thread::sleep_for(std::chrono::nanoseconds(dueNs - now));
}

}  // namespace host
