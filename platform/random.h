// Pseudo-random integers of the program's run-time (Randomize / Random).
#pragma once

#include <cstdint>

// Seeds the generator from the DOS time of day.
void RandomSeedFromClock();
// A uniform integer in [0, n); n is at least 1.
uint16_t RandomBelow(uint16_t n);
