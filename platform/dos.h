// The MS-DOS services that the system calls (INT 21h).
#pragma once

#include <cstdint>

#include "platform/cpu.h"
#include "platform/machine/guest_types.h"  // DosTime

// AH = 35h, get interrupt vector.
InterruptHandler DosGetVector(uint8_t vector);
// AH = 25h, set interrupt vector.
void DosSetVector(uint8_t vector, InterruptHandler handler);

// AH = 2Ch, get system time: derived from the BIOS tick count, as DOS does.
DosTime DosGetTime();

// AH = 40h on handle 1: writes the bytes unchanged to standard output, which
// is the console: in text mode they also appear on the screen (BIOS teletype).
// Returns false when the write failed or was short (a full disk, a closed pipe).
bool DosWriteStdout(const uint8_t* bytes, uint16_t count);

// AH = 40h on handle 2: writes the bytes to standard error, which is the
// console as well (on the screen in text mode). A message on the way out;
// whether it arrived is not asked.
void DosWriteStderr(const uint8_t* bytes, uint16_t count);

// AH = 4Ch, end the process with an exit code. Unwinds to the host's runner.
[[noreturn]] void DosExit(uint8_t exitCode);
