// Intel 8253/8254 programmable interval timer, channel 0 (the PC's system
// timer, IRQ 0), at ports 0x40 (counter 0) and 0x43 (control word).
//
// Emulated: counter 0 in the periodic modes (2 and 3) with binary counts;
// LSB, MSB and LSB-then-MSB access; the counter latch command; reading the
// count. Its output's rising edge, once per period, is what the machine wires
// to IRQ 0. Not emulated: counters 1 and 2 (refresh and speaker; the machine
// maps neither port), the one-shot modes 0, 1, 4 and 5 (they run like mode 3),
// BCD counting (taken as binary), the 8254 read-back command, gate input.
//
// Loading a new count: the counter goes on with the count in force until the
// end of the period in progress, and the new count runs from that rising edge
// on, with or without a control word before it. (The real part loads a new
// count at the end of the current half-cycle, and restarts after a control
// word; whole periods keep every IRQ 0 interval exactly one count long.)
//
// Facts from the Intel 8254 data sheet ("Mode 3: square wave mode",
// "Read operations", "Control word format") and the IBM PC/AT technical
// reference (1193182 Hz input clock, counter 0 on IRQ 0).
#pragma once

#include <cstdint>

#include "platform/machine/port_device.h"
#include "platform/machine/timing.h"

namespace machine {

class Pit8253 final : public PortDevice {
 public:
  static constexpr uint16_t kCounter0Offset = 0;  // port 0x40
  static constexpr uint16_t kControlOffset = 3;   // port 0x43

  Pit8253() { Reset(); }
  void Reset();

  uint8_t ReadByte(uint16_t offset, VirtualTime now) override;
  void WriteByte(uint16_t offset, uint8_t value, VirtualTime now) override;
  // The byte a read at now would give, without moving the read flip-flop or
  // releasing a latch.
  uint8_t PeekByte(uint16_t offset, VirtualTime now) const;

  // The next rising edge of OUT0 (the end of the period in progress).
  VirtualTime NextRisingEdgeNs() const { return nextEdgeNs_; }
  // The machine takes the edge at NextRisingEdgeNs(): the next period begins,
  // with a count written meanwhile.
  void TakeRisingEdge();

  uint32_t CountInForce() const { return countTicks_; }  // 1..65536
  bool CountPending() const { return pendingValid_; }
  uint32_t PendingCount() const { return pendingTicks_; }
  uint8_t Mode() const { return mode_; }

 private:
  enum class Access : uint8_t { kLsb = 1, kMsb = 2, kLsbMsb = 3 };

  uint16_t CountAt(VirtualTime now) const;
  void LoadCount(uint32_t value);

  uint32_t countTicks_;      // count register in force, input clocks per period (0 written = 65536)
  uint32_t pendingTicks_;    // count written, loaded at the next rising edge
  bool pendingValid_;        // a written count is waiting
  uint64_t periodStartTick_; // input clock at which the period in progress began
  VirtualTime nextEdgeNs_;   // end of the period in progress
  uint8_t mode_;             // control word M2..M0
  Access access_;            // control word RW1..RW0
  bool writeMsbNext_;        // LSB-then-MSB write flip-flop
  uint8_t writeLsb_;         // LSB written, waiting for the MSB
  bool readMsbNext_;         // LSB-then-MSB read flip-flop
  bool latched_;             // output latch holds a count (counter latch command)
  uint16_t outputLatch_;     // the latched count
};

}  // namespace machine
