// What sammalkuu-mod's play holds of the speakers (speaker_host.h, in the
// window module): a host that plays the card's sound in real time, with the
// controls of a player on top. The controls are the host's own; the card
// never hears of them.
#pragma once

#include <string>

#include "platform/machine/host_sink.h"

namespace host {

class Speakers : public machine::HostSink {
 public:
  // Holds the sound where it is (a pause); what is queued stays.
  virtual void Hold(bool held) = 0;
  // Drops what is queued (a seek, another song); the next sound rises
  // from silence over a few milliseconds, so that the cut never clicks.
  virtual void Drop() = 0;
  // 3 dB louder or softer, as the window's keys.
  virtual void Louder() = 0;
  virtual void Softer() = 0;
  // "volume -6 dB".
  virtual std::string VolumeText() const = 0;
};

}  // namespace host
