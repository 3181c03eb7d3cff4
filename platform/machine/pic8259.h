// Intel 8259A programmable interrupt controller, the PC's single (master) PIC
// at ports 0x20..0x21.
//
// Emulated: the interrupt request register (IRR), in-service register (ISR)
// and interrupt mask register (IMR); edge-triggered requests, fixed priority
// (IR0 highest); the initialisation sequence ICW1..ICW4 as far as the vector
// base; OCW1 (mask), OCW2 non-specific and specific EOI, OCW3 register read
// select. Not emulated: cascading (there is no slave PIC here), rotating
// priority, special mask mode, poll mode, automatic EOI.
//
// Facts from the Intel 8259A data sheet (programmable interrupt controller,
// "Interrupt sequence", "Operation command words", "End of interrupt").
#pragma once

#include <cstdint>

#include "platform/machine/port_device.h"

namespace machine {

class Pic8259 final : public PortDevice {
 public:
  static constexpr uint16_t kCommandOffset = 0;  // port 0x20: ICW1, OCW2, OCW3; reads IRR or ISR
  static constexpr uint16_t kDataOffset = 1;     // port 0x21: ICW2..ICW4, OCW1 (IMR)
  static constexpr uint8_t kNonSpecificEoi = 0x20;

  Pic8259() { Reset(); }
  void Reset();

  uint8_t ReadByte(uint16_t offset, VirtualTime now) override;
  void WriteByte(uint16_t offset, uint8_t value, VirtualTime now) override;
  uint8_t PeekByte(uint16_t offset) const;

  // A rising edge on input line irq (0..7). A request already pending merges.
  void Raise(uint8_t irq) { irr_ |= static_cast<uint8_t>(1u << irq); }

  // True when an unmasked request has a higher priority than every level in
  // service: the 8259 would drive INT to the processor.
  bool HasDeliverableRequest() const {
    const uint32_t request = irr_ & static_cast<uint8_t>(~imr_);
    if (request == 0) return false;
    if (isr_ == 0) return true;
    return (request & (0u - request)) < (isr_ & (0u - uint32_t{isr_}));
  }

  // The INTA cycle: the highest-priority deliverable request moves from IRR
  // to ISR; returns its vector. Only called when HasDeliverableRequest().
  uint8_t Acknowledge();

  uint8_t Irr() const { return irr_; }
  uint8_t Isr() const { return isr_; }
  uint8_t Imr() const { return imr_; }
  uint8_t VectorBase() const { return vectorBase_; }

 private:
  enum class InitStep : uint8_t { kNone, kIcw2, kIcw3, kIcw4 };

  void WriteCommand(uint8_t value);
  void WriteData(uint8_t value);

  uint8_t irr_;             // interrupt request register, bit n = IRn
  uint8_t isr_;             // in-service register
  uint8_t imr_;             // interrupt mask register (OCW1), 1 = masked
  uint8_t vectorBase_;      // ICW2: vector of IR0 (T7..T3)
  bool readIsr_;            // OCW3 RIS: a read of port 0x20 gives ISR instead of IRR
  bool singleMode_;         // ICW1 SNGL: no ICW3 expected
  bool expectIcw4_;         // ICW1 IC4
  InitStep initStep_;       // where the initialisation sequence stands
};

}  // namespace machine
