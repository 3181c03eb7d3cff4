// How long a run will last on the virtual clock, known before it starts: the
// run is deterministic, so a headless pass of the presentation on a fresh
// machine with the same configuration ends where the real run will (it
// takes a fraction of a second, against the many seconds of a recording).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/machine/machine.h"

namespace host {

// The virtual time of the last frame of the run that config makes, with the
// final screen standing lingerNs after the end and song in place of the
// built-in one (nullptr: the built-in song), as RunPresentation takes them;
// a run still going at limitNs stops at that retrace, as the real run will
// (RunPresentationWithin; 0: no limit). The pass stops at once when stop is
// raised (a signal), and its length then means nothing.
machine::VirtualTime RunLength(const machine::MachineConfig& config, machine::VirtualTime lingerNs,
                               const std::vector<uint8_t>* song = nullptr, machine::VirtualTime limitNs = 0,
                               const std::atomic<bool>* stop = nullptr);

}  // namespace host
