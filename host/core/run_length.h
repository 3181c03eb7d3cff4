// How long a run will last on the virtual clock, known before it starts: the
// run is deterministic, so a headless pass of the presentation on a fresh
// machine with the same configuration ends where the real run will (it
// takes a fraction of a second, against the many seconds of a recording).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine/machine.h"

namespace host {

// The virtual time of the last frame of the run that config makes, with the
// final screen standing lingerNs after the end and song in place of the
// built-in one (nullptr: the built-in song), as RunPresentation takes them.
machine::VirtualTime RunLength(const machine::MachineConfig& config, machine::VirtualTime lingerNs,
                               const std::vector<uint8_t>* song = nullptr);

}  // namespace host
