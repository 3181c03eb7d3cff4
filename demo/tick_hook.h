// The frame tick hook: a handler in front of whatever handles the timer
// interrupt, which calls a tick procedure through vector 0x99 on every tick
// and then passes the tick on to the handler it displaced.
#pragma once

#include <cstdint>

#include "platform/cpu.h"

inline constexpr uint8_t kTickProcedureVector = 0x99;

extern uint16_t totalTicks;      // ticks since TickHookInstall; wraps at 65536
extern uint16_t frameTicks;      // ticks since the user last took them
extern uint16_t lastFrameTicks;  // the count the user took last
extern InterruptHandler chainedTimerVector;  // INT 8 as found at install
extern InterruptHandler savedTickVector;     // vector 0x99 as found at install

void TickHookInstall(InterruptHandler tickProcedure);
void TickHookRemove();
void CountTick();
void TickHookHandler();

// The tick counters 0 and no vector saved, as a fresh load of the program
// leaves them.
void ResetTickHookData();
