#include "platform/dos.h"

#include "platform/machine/machine_impl.h"

InterruptHandler DosGetVector(uint8_t vector) { return machine::CurrentState().vectors[vector]; }

void DosSetVector(uint8_t vector, InterruptHandler handler) {
  machine::CurrentState().vectors[vector] = handler;
}

DosTime DosGetTime() { return machine::CurrentState().bios.TimeOfDay(); }

// Standard output is the console: the bytes appear on the screen, and the
// host gets them unchanged.
bool DosWriteStdout(const uint8_t* bytes, uint16_t count) {
  if (count == 0) return true;
  machine::Machine::Impl& state = machine::CurrentState();
  state.ConsoleWrite(bytes, count);
  return state.host.OnStdout(bytes, count);
}

// Standard error is the console too, and cannot be redirected on DOS.
void DosWriteStderr(const uint8_t* bytes, uint16_t count) {
  if (count == 0) return;
  machine::Machine::Impl& state = machine::CurrentState();
  state.ConsoleWrite(bytes, count);
  state.host.OnStderr(bytes, count);
}

void DosExit(uint8_t exitCode) { throw machine::ProcessExit{exitCode}; }
