/*
 * Each port access goes straight to the machine that CurrentState() returns at the time of the
 * call; this layer keeps no state and adds no checks.
 */
#include "platform/ports.h"

#include "platform/machine/machine_impl.h"

uint8_t InPortByte(uint16_t port) { return machine::CurrentState().InByte(port); }
uint8_t InPortByteUntil(uint16_t port, uint8_t mask, uint8_t value) {
  return machine::CurrentState().InByteUntil(port, mask, value);
}
uint16_t InPortWord(uint16_t port) { return machine::CurrentState().InWord(port); }
void OutPortByte(uint16_t port, uint8_t value) { machine::CurrentState().OutByte(port, value); }
void OutPortWord(uint16_t port, uint16_t value) { machine::CurrentState().OutWord(port, value); }
