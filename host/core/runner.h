// Runs the presentation once on a fresh PC built from the options: loads the
// program image, calls Main, and returns when it ends or the host stops it.
// After its end the final screen stands for lingerNs of virtual time (the
// host can cut that short); the result is the program's exit code, and
// stoppedByHost when the host stopped the run before or during that time.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine/host_sink.h"
#include "platform/machine/machine.h"

namespace host {

// song: the MOD song the program carries for this run in place of the
// built-in one (at most 65535 bytes); nullptr for the built-in song.
machine::RunResult RunPresentation(const machine::MachineConfig& config, machine::HostSink& sink,
                                   machine::VirtualTime lingerNs = 0, const std::vector<uint8_t>* song = nullptr);

// The run as above, stopped at the first retrace at or past limitNs on the
// virtual clock if the program has not ended by then (0: no limit); the
// final screen after its end is not counted.
struct LimitedRun {
  machine::RunResult result;
  bool limitReached;  // the limit stopped the program (result.stoppedByHost is set too)
};
LimitedRun RunPresentationWithin(const machine::MachineConfig& config, machine::HostSink& sink,
                                 machine::VirtualTime lingerNs, const std::vector<uint8_t>* song,
                                 machine::VirtualTime limitNs);

}  // namespace host
