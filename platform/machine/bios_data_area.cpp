/*
 * Keeps the tick count that wraps at midnight beside one that never wraps. TimeOfDay uses the
 * second, so the wrap does not disturb it.
 */
#include "platform/machine/bios_data_area.h"

namespace machine {

namespace {
uint32_t HundredthsOf(const DosTime& time) {
  return ((uint32_t{time.hour} * 60 + time.minute) * 60 + time.second) * 100 + time.hundredths;
}
}  // namespace

void BiosDataArea::Reset(const DosTime& startTime) {
  startTime_ = startTime;
  tickCount_ = BiosTicksFromTime(startTime);
  midnightFlag_ = 0;
  ticksSincePowerOn_ = 0;
  cursor_ = {0, 0};
}

void BiosDataArea::TimerTick() {
  ++ticksSincePowerOn_;
  if (++tickCount_ >= kBiosTicksPerDay) {
    tickCount_ = 0;
    midnightFlag_ = 1;
  }
}

DosTime BiosDataArea::TimeOfDay() const { return DosTimeAfter(startTime_, ticksSincePowerOn_); }

uint32_t BiosTicksFromTime(const DosTime& time) {
  // The product needs 64 bits: 12:00 is 4320000 hundredths, times 1573040 ticks, divided by
  // 8640000 gives 786520.
  return static_cast<uint32_t>(uint64_t{HundredthsOf(time) % kHundredthsPerDay} *
                               kBiosTicksPerDay / kHundredthsPerDay);
}

DosTime DosTimeAfter(const DosTime& start, uint64_t elapsedTicks) {
  // Whole days drop out before the multiplication, which keeps the product small. 18 ticks give 98
  // hundredths.
  const uint64_t elapsed = elapsedTicks % kBiosTicksPerDay * kHundredthsPerDay / kBiosTicksPerDay;
  auto hundredths = static_cast<uint32_t>((HundredthsOf(start) + elapsed) % kHundredthsPerDay);
  DosTime time;
  time.hundredths = static_cast<uint8_t>(hundredths % 100);
  hundredths /= 100;
  time.second = static_cast<uint8_t>(hundredths % 60);
  hundredths /= 60;
  time.minute = static_cast<uint8_t>(hundredths % 60);
  time.hour = static_cast<uint8_t>(hundredths / 60);
  return time;
}

}  // namespace machine
