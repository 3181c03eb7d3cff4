// I/O ports of the emulated PC, as the system reaches them (IN / OUT).
//
// Every access costs one bus cycle of the machine profile and may be followed
// by the delivery of a pending interrupt. A port where nothing answers reads
// 0xFF (or 0xFFFF). A 16-bit access goes to a device as one access where the
// device takes words, otherwise as two byte accesses: the low byte to the port,
// the high byte to the port above.
#pragma once

#include <cstdint>

uint8_t InPortByte(uint16_t port);
// Reads the byte port until the bits in mask read as value, as a loop of IN
// and TEST does, and returns the read that ended the loop. Each read costs
// its bus cycle and may be followed by an interrupt, as a single read.
uint8_t InPortByteUntil(uint16_t port, uint8_t mask, uint8_t value);
uint16_t InPortWord(uint16_t port);
void OutPortByte(uint16_t port, uint8_t value);
void OutPortWord(uint16_t port, uint16_t value);
