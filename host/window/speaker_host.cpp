#include "host/window/speaker_host.h"

#include <SDL.h>

#include <chrono>
#include <thread>

#include "host/core/wall_clock.h"

namespace host {

namespace {

constexpr uint16_t kDeviceBufferFrames = 1024;
// Enough queued sound to ride over a busy moment, little enough to follow
// the song's rows on the status line without a visible lag.
constexpr int64_t kQueueTargetNs = 60'000'000;

}  // namespace

SpeakerHost::SpeakerHost(const std::atomic<bool>& stop, std::string& warning) : stop_(stop) {
  if (std::string reason; !audio_.Open(kDeviceBufferFrames, reason)) warning = reason;
}

SpeakerHost::~SpeakerHost() {
  while (audio_.QueuedBytes() > 0 && !stop_.load()) SDL_Delay(5);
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
