// A clip of a run as a run of its own: behind a seek (seek.h), it shows the
// hosts after it a run that starts at the seek point and ends a given time
// later, so that a recording from any moment starts its picture and its
// sound together at 0, numbers its first frame 0 and counts its progress
// over the clip.
//
// Frame times and numbers are moved back by the point's; the sound's time
// line by the time of its first sample (at the point's retrace or less than
// a sample after it), so that the first sample of the clip is the first
// sample of the recording. The clip ends at the first retrace at least
// lengthNs after the point: that frame and every sample from its retrace on
// are dropped, and the run is asked to stop.
#pragma once

#include <cstdint>

#include "host/core/seek.h"
#include "platform/machine/host_sink.h"

namespace host {

inline constexpr machine::VirtualTime kWholeRun = UINT64_MAX;

// The time of the clip's last frame on the clip's own clock, for a run
// whose last frame comes at runLastFrame: known before the run, for the
// progress line and for the screenshots' times.
machine::VirtualTime ClipLastFrameTime(SeekPoint point, machine::VirtualTime lengthNs,
                                       machine::VirtualTime runLastFrame);

class ClipSink final : public machine::HostSink {
 public:
  // lengthNs: kWholeRun for a clip to the end of the run.
  ClipSink(machine::HostSink& next, SeekPoint point, machine::VirtualTime lengthNs);

  void OnFrame(const machine::VgaFrame& frame) override;
  void OnAudio(const machine::AudioBlock& block) override;
  bool HearsAudio() const override { return next_.HearsAudio(); }
  bool SeesPictures() const override { return next_.SeesPictures(); }
  bool OnStdout(const uint8_t* bytes, size_t count) override;
  void OnStderr(const uint8_t* bytes, size_t count) override;
  void OnPortAccess(const machine::PortAccess& access) override;
  bool StopRequested() override { return next_.StopRequested() || ended_; }
  uint32_t TakeKeyPresses() override { return next_.TakeKeyPresses(); }
  void OnLinger() override {
    if (!ended_) next_.OnLinger();
  }

  // The clip came to its length before the run ended.
  bool Ended() const { return ended_; }

 private:
  machine::HostSink& next_;
  SeekPoint point_;
  machine::VirtualTime endNs_;  // on the run's clock; kWholeRun: none
  bool ended_ = false;
  bool framePassed_ = false;
  bool soundOriginSet_ = false;
  uint64_t soundFirstFrame_ = 0;
  machine::VirtualTime soundOriginNs_ = 0;
};

}  // namespace host
