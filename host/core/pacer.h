// Ties the virtual clock to the wall clock for a host that shows and plays
// the run as it happens. The machine may run a fixed lead ahead of what is
// being shown and heard, so that the sound queue never runs dry; a frame is
// shown when its time comes round, as late as its sound, so that both stay
// together. Wall time is handed in (nanoseconds of any steady clock), which
// keeps the arithmetic testable and the core free of a wall clock.
//
// The audio device keeps its own time, a little faster or slower than the
// wall clock; FollowAudio pulls the pace towards it slowly, so that the queue
// neither grows nor drains over a long run.
#pragma once

#include <cstdint>

#include "platform/machine/timing.h"

namespace host {

class Pacer {
 public:
  // How far the machine may run ahead of what is shown and heard.
  static constexpr int64_t kDefaultLeadNs = 60'000'000;
  // A machine further behind than this has fallen behind for good (a slow
  // host, a stopped process): the pace starts again from where it stands.
  static constexpr int64_t kMaxLagNs = 250'000'000;
  // An audio clock further off than this is taken at once, not followed.
  static constexpr int64_t kSnapNs = 200'000'000;
  // Each FollowAudio closes this share of the gap (1 / 2^kFollowShift).
  static constexpr int kFollowShift = 5;
  // The speed is counted in quarters of real time: 1 (a quarter) to 16
  // (four times), 4 for real time.
  static constexpr int kRealTimeQuarters = 4;

  explicit Pacer(int64_t leadNs = kDefaultLeadNs) : leadNs_(leadNs) {}

  // The machine has reached virtual time `now` at wall time wallNs. Returns
  // the wall time until which it should wait; a time not after wallNs means
  // it may run on. The first call starts the pace, with the lead ahead.
  int64_t ResumeAt(machine::VirtualTime now, int64_t wallNs);

  // Starts the pace with virtual time t shown at wall time wallNs, at the
  // speed set: after a seek, whose first frame is shown at once.
  void StartAt(machine::VirtualTime t, int64_t wallNs);
  // The pace is to start again with the next ResumeAt or StartAt.
  void Stop() { started_ = false; }
  // From the next start on; quarters as above.
  void SetSpeed(int quarters) { quarters_ = quarters; }
  int Speed() const { return quarters_; }

  // The virtual time being shown and heard at wall time wallNs.
  int64_t ShownTime(int64_t wallNs) const {
    return originNs_ + (wallNs - originWallNs_) * quarters_ / kRealTimeQuarters;
  }
  // The wall time at which virtual time t is shown.
  int64_t WallTimeOf(machine::VirtualTime t) const {
    return originWallNs_ + (static_cast<int64_t>(t) - originNs_) * kRealTimeQuarters / quarters_;
  }

  // The sound device says that virtual time heardNs is being heard at wall
  // time wallNs.
  void FollowAudio(int64_t heardNs, int64_t wallNs);
  // The same, taken at once: for the first report once sound has started,
  // when the queue that the lead is meant to keep full is still empty.
  void TakeAudio(int64_t heardNs, int64_t wallNs);

  // Everything still to be shown and heard comes delayNs later: the run
  // was paused for that long, and goes on where it stopped.
  void Delay(int64_t delayNs) { originWallNs_ += delayNs; }

  bool Started() const { return started_; }
  int64_t LeadNs() const { return leadNs_; }

 private:
  int64_t leadNs_;
  bool started_ = false;
  int quarters_ = kRealTimeQuarters;
  // Virtual time originNs_ is shown at wall time originWallNs_.
  int64_t originNs_ = 0;
  int64_t originWallNs_ = 0;
};

}  // namespace host
