// The machine's clock as a program that times itself reads it, and a
// processor that waits without a port in sight (a HLT loop): for the song
// player's guest program (modplay/), which stamps each row with the moment
// it started and waits out the song. The presentation keeps its time by the
// retrace and the timer's ticks and uses neither.
#pragma once

#include <cstdint>

inline constexpr uint64_t kClockNsPerSecond = 1'000'000'000;

// Nanoseconds since power-on, on the machine's one clock.
uint64_t ClockNs();

// Lets durationNs pass with the interrupt flag as it is; an interrupt that
// comes due on the way is taken when it comes, as by a halted processor.
void IdleNs(uint64_t durationNs);
