/*
 * Passes time reads and idle waits to the current emulated machine.
 */
#include "platform/clock.h"

#include "platform/machine/machine_impl.h"

uint64_t ClockNs() { return machine::CurrentState().Now(); }

void IdleNs(uint64_t durationNs) { machine::CurrentState().Idle(durationNs); }
