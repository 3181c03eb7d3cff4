// The processor's interrupt flag, the interrupt vector table and software
// interrupts, as the system uses them (CLI, STI, INT n, PUSHF + CALL FAR).
//
// An interrupt handler is a plain function. Delivery of an interrupt clears the
// flag, calls the handler found in the vector table and restores the flag when
// the handler returns, as IRET does. The register saving and stack reset of an
// assembler handler have no counterpart: the call returns everything as it was.
#pragma once

#include <cstdint>

#include "platform/machine/guest_types.h"  // InterruptHandler, kTimerVector

void DisableInterrupts();  // CLI
void EnableInterrupts();   // STI; a pending, unmasked request is delivered at once
bool InterruptsEnabled();  // the interrupt flag (for tests and assertions)

// INT n: the handler in vector n runs as an interrupt (flag saved, cleared,
// restored), whatever the interrupt flag is.
void SoftwareInterrupt(uint8_t vector);

// PUSHF; CALL FAR handler: the saved handler runs as if the interrupt had come
// to it directly; its interrupt return restores the flag saved here.
void CallAsInterrupt(InterruptHandler handler);
