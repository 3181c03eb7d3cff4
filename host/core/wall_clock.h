// The wall clock, for the hosts that pace a run or show its progress. The
// run itself never reads it: it sees the virtual clock alone.
#pragma once

#include <cstdint>

namespace host {

// Nanoseconds on a monotonic clock from an arbitrary origin.
int64_t WallNs();

}  // namespace host
