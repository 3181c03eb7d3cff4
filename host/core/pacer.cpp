#include "host/core/pacer.h"

namespace host {

int64_t Pacer::ResumeAt(machine::VirtualTime now, int64_t wallNs) {
  const int64_t virtualNs = static_cast<int64_t>(now);
  if (!started_ || ShownTime(wallNs) - virtualNs > kMaxLagNs) {
    // Shown a lead later than computed: the first frames and sound wait in
    // their queues for exactly that long.
    anchorNs_ = wallNs - virtualNs + leadNs_;
    started_ = true;
  }
  return WallTimeOf(now) - leadNs_;
}

void Pacer::FollowAudio(int64_t heardNs, int64_t wallNs) {
  if (!started_) return;
  const int64_t gapNs = ShownTime(wallNs) - heardNs;
  if (gapNs > kSnapNs || gapNs < -kSnapNs) {
    anchorNs_ += gapNs;
  } else {
    anchorNs_ += gapNs / (int64_t{1} << kFollowShift);
  }
}

void Pacer::TakeAudio(int64_t heardNs, int64_t wallNs) {
  if (started_) anchorNs_ += ShownTime(wallNs) - heardNs;
}

}  // namespace host
