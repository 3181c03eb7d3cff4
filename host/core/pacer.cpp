#include "host/core/pacer.h"

namespace host {

int64_t Pacer::ResumeAt(machine::VirtualTime now, int64_t wallNs) {
  if (!started_ || wallNs - WallTimeOf(now) > kMaxLagNs) {
    // Shown a lead later than computed: the first frames and sound wait in
    // their queues for exactly that long.
    StartAt(now, wallNs + leadNs_);
  }
  return WallTimeOf(now) - leadNs_;
}

void Pacer::StartAt(machine::VirtualTime t, int64_t wallNs) {
  originNs_ = static_cast<int64_t>(t);
  originWallNs_ = wallNs;
  started_ = true;
}

void Pacer::FollowAudio(int64_t heardNs, int64_t wallNs) {
  if (!started_) return;
  const int64_t gapNs = ShownTime(wallNs) - heardNs;
  if (gapNs > kSnapNs || gapNs < -kSnapNs) {
    originNs_ -= gapNs;
  } else {
    originNs_ -= gapNs / (int64_t{1} << kFollowShift);
  }
}

void Pacer::TakeAudio(int64_t heardNs, int64_t wallNs) {
  if (started_) originNs_ -= ShownTime(wallNs) - heardNs;
}

}  // namespace host
