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

}  // namespace host
