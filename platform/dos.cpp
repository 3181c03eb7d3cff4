#include "platform/dos.h"

#include "platform/machine/machine_impl.h"

InterruptHandler DosGetVector(uint8_t vector) { return machine::CurrentState().vectors[vector]; }

void DosSetVector(uint8_t vector, InterruptHandler handler) {
  machine::CurrentState().vectors[vector] = handler;
}

DosTime DosGetTime() { return machine::CurrentState().bios.TimeOfDay(); }

bool DosWriteStdout(const uint8_t* bytes, uint16_t count) {
  if (count == 0) return true;
  return machine::CurrentState().host.OnStdout(bytes, count);
}

void DosWriteStderr(const uint8_t* bytes, uint16_t count) {
  if (count != 0) machine::CurrentState().host.OnStderr(bytes, count);
}

void DosExit(uint8_t exitCode) { throw machine::ProcessExit{exitCode}; }
