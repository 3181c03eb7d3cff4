// The frame tick hook: on every timer tick the tick procedure behind vector
// 0x99 runs first, then the handler that was in the timer vector at install.
//
// The hook sends no end of interrupt itself; the displaced handler does.
#include "demo/tick_hook.h"

#include "platform/cpu.h"
#include "platform/dos.h"

uint16_t totalTicks;
uint16_t frameTicks;
uint16_t lastFrameTicks;
InterruptHandler chainedTimerVector;
InterruptHandler savedTickVector;

void TickHookInstall(InterruptHandler tickProcedure) {
  chainedTimerVector = DosGetVector(kTimerVector);
  savedTickVector = DosGetVector(kTickProcedureVector);
  // Vector 0x99 first: a tick that reaches the handler must already find the
  // procedure behind it.
  DosSetVector(kTickProcedureVector, tickProcedure);
  DosSetVector(kTimerVector, TickHookHandler);
  frameTicks = 0;
  totalTicks = 0;
  lastFrameTicks = 0;
}

void TickHookRemove() {
  // The timer vector first: from here on no tick reaches the handler, so
  // vector 0x99 can go back safely.
  DosSetVector(kTimerVector, chainedTimerVector);
  DosSetVector(kTickProcedureVector, savedTickVector);
}

void CountTick() {
  ++totalTicks;
  ++frameTicks;
}

void TickHookHandler() {
  SoftwareInterrupt(kTickProcedureVector);
  CallAsInterrupt(chainedTimerVector);
}

void ResetTickHookData() {
  totalTicks = 0;
  frameTicks = 0;
  lastFrameTicks = 0;
  chainedTimerVector = nullptr;
  savedTickVector = nullptr;
}
