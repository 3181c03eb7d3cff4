// A device that produces sound output on the virtual clock (the GF1 card).
// The machine brings it up to date at every retrace and at the end of a run,
// and hands its output to the host.
#pragma once

#include "platform/machine/host_sink.h"
#include "platform/machine/timing.h"

namespace machine {

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // Renders every output sample due before now.
  virtual void RenderUntil(VirtualTime now) = 0;
  // Hands the samples rendered so far to the host, in blocks of one rate.
  virtual void FlushOutput(HostSink& host) = 0;
  // false: the host does not listen (HostSink::HearsAudio), so the samples
  // need not be made; the blocks then carry no samples.
  virtual void SetHeard(bool heard) = 0;
};

}  // namespace machine
