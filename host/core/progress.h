// The lines that a long unpaced run shows on stderr: where it stands on the
// virtual clock, and how fast it goes against the wall clock (measured by the
// program, handed in as nanoseconds).
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine/timing.h"

namespace host {

// "93.4 s of 176.4 s (52%), 6547 frames, 12.3x real time, 7 s left"; with
// total 0 (not known) only "93.4 s, 6547 frames, 12.3x real time".
std::string ProgressLine(machine::VirtualTime done, machine::VirtualTime total, uint64_t frames, uint64_t wallNs);

// "recorded 176.4 s, 12367 frames, in 14.2 s (12.4x real time)"
std::string SummaryLine(machine::VirtualTime done, uint64_t frames, uint64_t wallNs);

}  // namespace host
