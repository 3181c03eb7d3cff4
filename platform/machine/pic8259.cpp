#include "platform/machine/pic8259.h"

#include <cassert>

namespace machine {

namespace {
constexpr uint8_t kIcw1Bit = 0x10;     // D4 set on port 0x20: ICW1
constexpr uint8_t kOcw3Bit = 0x08;     // D3 set (D4 clear): OCW3
constexpr uint8_t kIcw1Single = 0x02;  // SNGL
constexpr uint8_t kIcw1Ic4 = 0x01;     // IC4
constexpr uint8_t kOcw2Eoi = 0x20;     // EOI bit of OCW2
constexpr uint8_t kOcw2Specific = 0x40;
constexpr uint8_t kOcw3ReadRegister = 0x02;  // RR
constexpr uint8_t kOcw3ReadIsr = 0x01;       // RIS

uint8_t LowestBit(uint8_t bits) { return static_cast<uint8_t>(bits & (0u - bits)); }
}  // namespace

// Power-on as the BIOS leaves it under DOS: vector base 08h, IRQ 0 (timer) and
// IRQ 1 (keyboard) unmasked, the lines that nothing drives here masked.
void Pic8259::Reset() {
  irr_ = 0;
  isr_ = 0;
  imr_ = 0xFC;
  vectorBase_ = 0x08;
  readIsr_ = false;
  singleMode_ = true;
  expectIcw4_ = true;
  initStep_ = InitStep::kNone;
}

uint8_t Pic8259::PeekByte(uint16_t offset) const {
  if (offset == kCommandOffset) return readIsr_ ? isr_ : irr_;
  return imr_;
}

uint8_t Pic8259::ReadByte(uint16_t offset, VirtualTime /*now*/) { return PeekByte(offset); }

void Pic8259::WriteByte(uint16_t offset, uint8_t value, VirtualTime /*now*/) {
  if (offset == kCommandOffset) {
    WriteCommand(value);
  } else {
    WriteData(value);
  }
}

void Pic8259::WriteCommand(uint8_t value) {
  if (value & kIcw1Bit) {
    // ICW1 clears the mask and the in-service state and starts the sequence.
    imr_ = 0;
    isr_ = 0;
    irr_ = 0;
    readIsr_ = false;
    singleMode_ = (value & kIcw1Single) != 0;
    expectIcw4_ = (value & kIcw1Ic4) != 0;
    initStep_ = InitStep::kIcw2;
    return;
  }
  if (value & kOcw3Bit) {
    if (value & kOcw3ReadRegister) readIsr_ = (value & kOcw3ReadIsr) != 0;
    return;
  }
  // OCW2. Rotation is not emulated: the rotating EOI forms act as plain EOIs,
  // "set priority" is ignored.
  if (!(value & kOcw2Eoi)) return;
  if (value & kOcw2Specific) {
    isr_ &= static_cast<uint8_t>(~(1u << (value & 0x07)));
  } else {
    isr_ &= static_cast<uint8_t>(~LowestBit(isr_));
  }
}

void Pic8259::WriteData(uint8_t value) {
  switch (initStep_) {
    case InitStep::kNone:
      imr_ = value;  // OCW1
      return;
    case InitStep::kIcw2:
      vectorBase_ = static_cast<uint8_t>(value & 0xF8);
      initStep_ = !singleMode_ ? InitStep::kIcw3 : expectIcw4_ ? InitStep::kIcw4 : InitStep::kNone;
      return;
    case InitStep::kIcw3:
      initStep_ = expectIcw4_ ? InitStep::kIcw4 : InitStep::kNone;
      return;
    case InitStep::kIcw4:
      initStep_ = InitStep::kNone;  // 8086 mode assumed; AEOI and buffering not emulated
      return;
  }
}

uint8_t Pic8259::Acknowledge() {
  assert(HasDeliverableRequest());
  const uint8_t level = LowestBit(static_cast<uint8_t>(irr_ & ~imr_));
  irr_ &= static_cast<uint8_t>(~level);
  isr_ |= level;
  uint8_t irq = 0;
  while (!((level >> irq) & 1u)) ++irq;
  return static_cast<uint8_t>(vectorBase_ + irq);
}

}  // namespace machine
