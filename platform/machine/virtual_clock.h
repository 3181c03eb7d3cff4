// The machine's one virtual clock, and exact conversions between it and the
// devices' own clocks.
//
// A device clock of rate r Hz has its tick n at n * 10^9 / r ns. The devices
// keep absolute tick counts and convert them here, so that every rounding is
// made afresh from the origin and no remainder is ever lost: rates are exact
// on average over any length of run.
#pragma once

#include <cstdint>

#include "platform/machine/timing.h"

namespace machine {

// floor(value * num / den) without overflow where (den - 1) * num fits 64 bits.
constexpr uint64_t ScaleFloor(uint64_t value, uint64_t num, uint64_t den) {
  return value / den * num + value % den * num / den;
}

// ceil(value * num / den), same range.
constexpr uint64_t ScaleCeil(uint64_t value, uint64_t num, uint64_t den) {
  return value / den * num + (value % den * num + den - 1) / den;
}

// The virtual time of tick n of a clock of rateHz: the first nanosecond at
// which n ticks have passed.
constexpr VirtualTime TimeOfTick(uint64_t tick, uint64_t rateHz) {
  return ScaleCeil(tick, kNanosecondsPerSecond, rateHz);
}

// The ticks of a clock of rateHz that have passed at time t.
constexpr uint64_t TicksAt(VirtualTime t, uint64_t rateHz) {
  return ScaleFloor(t, rateHz, kNanosecondsPerSecond);
}

static_assert(TicksAt(TimeOfTick(1'193'182, kPitInputHz), kPitInputHz) == 1'193'182);
static_assert(TimeOfTick(kVgaDotClockHz, kVgaDotClockHz) == kNanosecondsPerSecond);

class VirtualClock {
 public:
  VirtualTime Now() const { return nowNs_; }
  void Advance(VirtualTime durationNs) { nowNs_ += durationNs; }

 private:
  VirtualTime nowNs_ = 0;  // nanoseconds since power-on
};

}  // namespace machine
