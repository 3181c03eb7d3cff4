// The BIOS data area's time of day (0040:006C, 0040:0070) and how DOS
// derives the time from it.
//
// The BIOS timer handler (INT 8) counts one tick per full PIT period: 65536
// counts of 1193182 Hz, about 18.2 a second, 0x1800B0 a day. At power-on the
// BIOS sets the count from the real-time clock; here from the configured
// start time. DOS's clock reads the count: here the time of day is the
// start time plus the ticks counted since power-on, converted to hundredths
// of a second (rounded down, so the time moves in steps of 5 or 6
// hundredths as on DOS). Beside it, the cursor position of the text page
// (0040:0050), which the teletype moves and a mode set homes.
#pragma once

#include <cstdint>

#include "platform/machine/bios_teletype.h"
#include "platform/machine/guest_types.h"
#include "platform/machine/timing.h"

namespace machine {

inline constexpr uint32_t kHundredthsPerDay = 24u * 60 * 60 * 100;

class BiosDataArea {
 public:
  explicit BiosDataArea(const DosTime& startTime) { Reset(startTime); }
  void Reset(const DosTime& startTime);

  // INT 8's work: one more tick, rolling over at midnight.
  void TimerTick();

  uint32_t TickCount() const { return tickCount_; }
  uint8_t MidnightFlag() const { return midnightFlag_; }
  uint64_t TicksSincePowerOn() const { return ticksSincePowerOn_; }
  // The DOS time of day (INT 21h AH=2Ch).
  DosTime TimeOfDay() const;

  CursorPosition& Cursor() { return cursor_; }
  const CursorPosition& Cursor() const { return cursor_; }

 private:
  DosTime startTime_;           // time of day at power-on
  uint32_t tickCount_;          // 0040:006C, timer ticks since midnight
  uint8_t midnightFlag_;        // 0040:0070, set when the count rolled over
  uint64_t ticksSincePowerOn_;  // ticks counted by the handler since power-on
  CursorPosition cursor_;       // 0040:0050, the cursor of page 0
};

// The tick count of a time of day (rounded down), as the BIOS sets it at
// power-on.
uint32_t BiosTicksFromTime(const DosTime& time);
// The time of day that follows start by that many timer ticks.
DosTime DosTimeAfter(const DosTime& start, uint64_t elapsedTicks);

}  // namespace machine
