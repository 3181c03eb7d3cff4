#include "platform/machine/pit8253.h"

#include "platform/machine/virtual_clock.h"

namespace machine {

namespace {
constexpr uint8_t kSelectMask = 0xC0;   // SC1..SC0
constexpr uint8_t kAccessShift = 4;     // RW1..RW0
constexpr uint8_t kModeShift = 1;       // M2..M0
}  // namespace

// Power-on as the BIOS leaves it: mode 3, LSB then MSB, count 0 (65536),
// counting from time 0.
void Pit8253::Reset() {
  countTicks_ = kPitFullCount;
  pendingTicks_ = 0;
  pendingValid_ = false;
  periodStartTick_ = 0;
  nextEdgeNs_ = TimeOfTick(countTicks_, kPitInputHz);
  mode_ = 3;
  access_ = Access::kLsbMsb;
  writeMsbNext_ = false;
  writeLsb_ = 0;
  readMsbNext_ = false;
  latched_ = false;
  outputLatch_ = 0;
}

void Pit8253::TakeRisingEdge() {
  periodStartTick_ += countTicks_;
  if (pendingValid_) {
    countTicks_ = pendingTicks_;
    pendingValid_ = false;
  }
  nextEdgeNs_ = TimeOfTick(periodStartTick_ + countTicks_, kPitInputHz);
}

/*
 * The count register as read, in mode 3 with an even count N: it is loaded
 * with N and counts down by two on every clock, OUT toggling and the count
 * reloading each time it reaches zero, so it runs N, N-2, ..., 2 twice per
 * period. An odd count is shown as if it were even. 65536 reads as 0.
 */
uint16_t Pit8253::CountAt(VirtualTime now) const {
  const uint64_t ticksNow = TicksAt(now, kPitInputHz);
  const uint64_t elapsed = ticksNow > periodStartTick_ ? ticksNow - periodStartTick_ : 0;
  const uint32_t half = countTicks_ >= 2 ? countTicks_ / 2 : 1;
  const uint64_t value = countTicks_ - 2 * (elapsed % half);
  return static_cast<uint16_t>(value & 0xFFFF);
}

uint8_t Pit8253::PeekByte(uint16_t offset, VirtualTime now) const {
  if (offset != kCounter0Offset) return 0xFF;  // the control word cannot be read
  const uint16_t count = latched_ ? outputLatch_ : CountAt(now);
  bool msb = access_ == Access::kMsb || (access_ == Access::kLsbMsb && readMsbNext_);
  return static_cast<uint8_t>(msb ? count >> 8 : count & 0xFF);
}

uint8_t Pit8253::ReadByte(uint16_t offset, VirtualTime now) {
  const uint8_t value = PeekByte(offset, now);
  if (offset != kCounter0Offset) return value;
  if (access_ == Access::kLsbMsb) {
    readMsbNext_ = !readMsbNext_;
    if (!readMsbNext_) latched_ = false;  // both bytes read
  } else {
    latched_ = false;
  }
  return value;
}

void Pit8253::WriteByte(uint16_t offset, uint8_t value, VirtualTime now) {
  if (offset == kControlOffset) {
    if ((value & kSelectMask) != 0) return;  // counters 1, 2 and read-back: not emulated
    const uint8_t access = static_cast<uint8_t>((value >> kAccessShift) & 0x03);
    if (access == 0) {  // counter latch command
      if (!latched_) {
        outputLatch_ = CountAt(now);
        latched_ = true;
      }
      return;
    }
    access_ = static_cast<Access>(access);
    mode_ = static_cast<uint8_t>((value >> kModeShift) & 0x07);
    if (mode_ >= 6) mode_ = static_cast<uint8_t>(mode_ - 4);  // 6 and 7 are 2 and 3
    writeMsbNext_ = false;
    readMsbNext_ = false;
    latched_ = false;
    return;
  }
  if (offset != kCounter0Offset) return;
  switch (access_) {
    case Access::kLsb:
      LoadCount(value);
      break;
    case Access::kMsb:
      LoadCount(uint32_t{value} << 8);
      break;
    case Access::kLsbMsb:
      if (!writeMsbNext_) {
        writeLsb_ = value;
        writeMsbNext_ = true;
      } else {
        writeMsbNext_ = false;
        LoadCount(writeLsb_ | (uint32_t{value} << 8));
      }
      break;
  }
}

void Pit8253::LoadCount(uint32_t value) {
  pendingTicks_ = value == 0 ? kPitFullCount : value;
  pendingValid_ = true;
}

}  // namespace machine
