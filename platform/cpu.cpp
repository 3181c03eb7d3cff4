#include "platform/cpu.h"

#include "platform/machine/machine_impl.h"

void DisableInterrupts() { machine::CurrentState().interruptFlag = false; }

void EnableInterrupts() {
  machine::Machine::Impl& state = machine::CurrentState();
  state.interruptFlag = true;
  state.DeliveryPoint();
}

bool InterruptsEnabled() { return machine::CurrentState().interruptFlag; }

// The handler's own platform calls are delivery points, but with the flag
// clear; when it returns with time advanced (an end of interrupt sent inside,
// say), the interrupt return is a delivery point as well.
void SoftwareInterrupt(uint8_t vector) {
  machine::CurrentState().SoftwareInterrupt(vector);
}

// PUSHF and CALL FAR leave the flag as it is on entry (the callers clear it
// first, as a hardware interrupt would have); the handler's IRET pops the
// flags pushed here.
void CallAsInterrupt(InterruptHandler handler) {
  machine::Machine::Impl& state = machine::CurrentState();
  const machine::VirtualTime before = state.Now();
  const bool saved = state.interruptFlag;
  handler();
  state.interruptFlag = saved;
  if (state.Now() != before) state.DeliveryPoint();
}
