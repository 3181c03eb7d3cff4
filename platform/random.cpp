#include "platform/random.h"

#include "platform/dos.h"
#include "platform/machine/machine_impl.h"

// The seed is the time of day in hundredths of a second, as the run-time's
// Randomize takes it from DOS.
void RandomSeedFromClock() {
  const DosTime time = DosGetTime();
  const uint64_t seed =
      ((uint64_t{time.hour} * 60 + time.minute) * 60 + time.second) * 100 + time.hundredths;
  machine::CurrentState().random.Seed(seed);
}

uint16_t RandomBelow(uint16_t n) {
  return static_cast<uint16_t>(machine::CurrentState().random.Below(n));
}
