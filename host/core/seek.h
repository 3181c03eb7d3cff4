// Reaching any moment of a run. A run is a pure function of its
// configuration and of virtual time, so a moment is reached by running a
// fresh PC from power-on with a host in front of the live one that neither
// sees nor hears, up to the last retrace at or before the moment, and
// handing the rest of the run to the live host from that retrace on: what
// follows is exactly what an uninterrupted run shows, plays and writes.
// Nothing of the emulation is saved or restored. The window, the clips of
// the recorder and sammalkuu-mod's play all seek through this.
#pragma once

#include <cstdint>
#include <vector>

#include "host/core/runner.h"
#include "platform/machine/host_sink.h"
#include "platform/machine/machine.h"

namespace host {

// Where a seek to a moment hands over: the frame of a retrace and the time
// it starts. Frame 0 at time 0 is power-on: a moment before the second
// retrace starts the run from the beginning (nothing before the first frame
// needs dropping), so a seek to 0 is the whole run.
struct SeekPoint {
  uint64_t frame = 0;
  machine::VirtualTime time = 0;
};

SeekPoint SeekPointAt(machine::VirtualTime target);
// The seek point of frame n's retrace (n > 0), or power-on for 0.
SeekPoint SeekPointOfFrame(uint64_t frame);

// In front of the live host: before the seek point's retrace it drops
// everything (frames, sound, standard output and error, the port trace)
// and tells the machine that nobody hears or sees, so the card only steps
// its voices and the VGA draws nothing; from that retrace on it passes all
// to the live host. The machine asks again after every frame: from the
// retrace before the point on, the live host's own answers hold, so that
// the point's frame is drawn and its sound made, and the blocks before the
// point's retrace (the machine hands the sound over at every retrace, before
// the frame) are dropped, the first block kept starting at the first sample
// due at or after it. A stop of the live host's ends the run at any time;
// key presses reach the PC only once the host has taken over.
class SeekSink final : public machine::HostSink {
 public:
  SeekSink(machine::HostSink& live, SeekPoint point);
  // A point known only as the run goes (a moment of a song, which starts
  // when its first tick comes): unseen until Aim names the point. A point
  // whose retrace has passed by then is taken at the next retrace.
  explicit SeekSink(machine::HostSink& live);
  void Aim(SeekPoint point);

  void OnFrame(const machine::VgaFrame& frame) override;
  void OnAudio(const machine::AudioBlock& block) override;
  bool HearsAudio() const override { return state_ != State::kUnseen && live_.HearsAudio(); }
  bool SeesPictures() const override { return state_ != State::kUnseen && live_.SeesPictures(); }
  bool OnStdout(const uint8_t* bytes, size_t count) override;
  void OnStderr(const uint8_t* bytes, size_t count) override;
  void OnPortAccess(const machine::PortAccess& access) override;
  bool StopRequested() override { return live_.StopRequested(); }
  uint32_t TakeKeyPresses() override { return Live() ? live_.TakeKeyPresses() : 0; }
  void OnLinger() override {
    if (Live()) live_.OnLinger();
  }

  // The live host has the run.
  bool Live() const { return state_ == State::kLive; }

 private:
  enum class State {
    kUnseen,  // before the retrace ahead of the point
    kNear,    // after it: the point's frame is drawn, its sound made
    kLive,
  };
  machine::HostSink& live_;
  uint64_t frame_;            // the point's
  uint64_t framesSeen_ = 0;   // the next frame's number
  State state_;
};

// RunPresentationWithin (runner.h) from the moment target on: the live host
// gets the run from the seek point of target; the limit counts from
// power-on, as the run's own time does.
LimitedRun RunPresentationFrom(const machine::MachineConfig& config, machine::HostSink& live,
                               machine::VirtualTime target, machine::VirtualTime lingerNs = 0,
                               const std::vector<uint8_t>* song = nullptr, machine::VirtualTime limitNs = 0);

}  // namespace host
