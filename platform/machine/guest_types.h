// The types that the system's code and the machine both speak: what a vector
// holds, the DOS time of day, the size of the mode 13h frame. The platform's
// headers re-export them; the machine needs them without the platform.
#pragma once

#include <cstdint>

// An interrupt handler is a plain function (see platform/cpu.h for how it runs).
using InterruptHandler = void (*)();

// INT 8: the timer's IRQ 0, as the PIC's base vector places it.
inline constexpr uint8_t kTimerVector = 0x08;

// The time of day as DOS's AH = 2Ch gives it.
struct DosTime {
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  uint8_t hundredths;
};

// Mode 13h's frame memory at A000h: 320 x 200 bytes, pixel (x, y) at 320 y + x.
inline constexpr uint32_t kScreenBytes = 64000;
