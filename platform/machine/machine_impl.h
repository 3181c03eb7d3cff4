// The emulated PC's state and its hot paths (the port bus, the clock, the
// interrupt delivery points), for the platform's plain functions in
// platform/*.cpp and for devices wired in by the machine. Nothing outside
// platform/ includes this.
//
// Time and interrupts: a platform call first does its work at the current
// time (a device sees the time at which its access began), then advances
// the clock by its cost, running every device event that falls due on the
// way in time order (PIT edges raise IRQ 0, retrace starts hand a frame to
// the host), and finally is a delivery point: while the interrupt flag is
// set and the PIC has an unmasked request above every level in service, the
// request is acknowledged and its vector's handler runs with the flag clear.
//
// A port access costs one bus cycle whatever its width, also where the bus
// splits a word for a byte-wide device: the cost models the CPU's IN or OUT.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/machine/audio_source.h"
#include "platform/machine/bios_data_area.h"
#include "platform/machine/gf1_card.h"
#include "platform/machine/heap_arena.h"
#include "platform/machine/machine.h"
#include "platform/machine/pcg32.h"
#include "platform/machine/pic8259.h"
#include "platform/machine/pit8253.h"
#include "platform/machine/port_bus.h"
#include "platform/machine/vga.h"
#include "platform/machine/virtual_clock.h"

namespace machine {

// Thrown by DosExit and caught by RunProgram only: ending the process
// unwinds whatever was running, interrupt handlers included.
struct ProcessExit {
  uint8_t exitCode;
};
// Thrown at a retrace when the host asks to stop; caught by RunProgram.
struct HostStop {};

inline constexpr uint16_t kPicPort = 0x20;
inline constexpr uint16_t kPitCounter0Port = 0x40;
inline constexpr uint16_t kPitControlPort = 0x43;
inline constexpr uint16_t kVgaDacFirstPort = 0x3C6;
inline constexpr uint16_t kVgaInputStatusPort = 0x3DA;
inline constexpr uint8_t kUserTimerTickVector = 0x1C;
inline constexpr uint8_t kKeyboardIrq = 1;

struct Machine::Impl {
  Impl(const MachineConfig& machineConfig, HostSink& hostSink);
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  VirtualTime Now() const { return clock.Now(); }

  // The clock moves on by durationNs; the device events due on the way run.
  void Advance(VirtualTime durationNs) {
    clock.Advance(durationNs);
    if (clock.Now() >= pit.NextRisingEdgeNs() || clock.Now() >= vga.Timing().NextRetraceNs()) {
      RunDueEvents();
    }
  }

  void DeliveryPoint() {
    if (interruptFlag && pic.HasDeliverableRequest()) DeliverInterrupts();
  }

  uint8_t InByte(uint16_t port) {
    const VirtualTime at = Now();
    const uint8_t value = bus.ReadByte(port, at);
    if (tracePorts) host.OnPortAccess(PortAccess{at, port, value, 8, false});
    Advance(portAccessNs);
    DeliveryPoint();
    return value;
  }

  /*
   * Polling without spinning the host: a program's loop on a byte port
   * until the bits in mask read as want (IN, TEST, a jump back), returning
   * the read that ends it. Spinning, the loop reads at each bus cycle; every
   * event runs, and every interrupt is taken, after the read in which it
   * comes due. Where the device's answer is a function of time, it says how
   * long the bits in mask stay as they are, even where the other bits change
   * meanwhile (the display-enable bit during a retrace wait changes twice a
   * line); the reads up to then, or up to the next event, change nothing, so
   * the clock moves to the last of them at once, on the same grid of one bus
   * cycle a read. A traced run still gets every one of those reads.
   */
  uint8_t InByteUntil(uint16_t port, uint8_t mask, uint8_t want) {
    for (;;) {
      const VirtualTime at = Now();
      const uint8_t value = bus.ReadByte(port, at);
      if (tracePorts) host.OnPortAccess(PortAccess{at, port, value, 8, false});
      const bool done = (value & mask) == want;
      if (!done && collapsePolls) TakeUnchangedReadsAtOnce(port, mask, at);
      Advance(portAccessNs);
      DeliveryPoint();
      if (done) return value;
    }
  }
  // The reads after the one at time at that find the bits in mask as it did,
  // with no event due and no interrupt to take after any of them.
  void TakeUnchangedReadsAtOnce(uint16_t port, uint8_t mask, VirtualTime at);

  uint16_t InWord(uint16_t port) {
    const VirtualTime at = Now();
    const uint16_t value = bus.ReadWord(port, at);
    if (tracePorts) host.OnPortAccess(PortAccess{at, port, value, 16, false});
    Advance(portAccessNs);
    DeliveryPoint();
    return value;
  }
  void OutByte(uint16_t port, uint8_t value) {
    const VirtualTime at = Now();
    bus.WriteByte(port, value, at);
    if (tracePorts) host.OnPortAccess(PortAccess{at, port, value, 8, true});
    Advance(portAccessNs);
    DeliveryPoint();
  }
  void OutWord(uint16_t port, uint16_t value) {
    const VirtualTime at = Now();
    bus.WriteWord(port, value, at);
    if (tracePorts) host.OnPortAccess(PortAccess{at, port, value, 16, true});
    Advance(portAccessNs);
    DeliveryPoint();
  }

  // The cost of a block move or fill of that many bytes at the memory's speed.
  void ChargeMemory(uint32_t bytes, bool videoMemory);

  // handler as an interrupt: the flag saved and cleared, restored on return.
  void RunAsInterrupt(InterruptHandler handler) {
    const bool saved = interruptFlag;
    interruptFlag = false;
    handler();
    interruptFlag = saved;
  }
  // INT n: vector n's handler as an interrupt, then a delivery point if the
  // handler let time pass (a request raised meanwhile waits no longer).
  void SoftwareInterrupt(uint8_t vector) {
    const VirtualTime before = Now();
    RunAsInterrupt(vectors[vector]);
    if (Now() != before) DeliveryPoint();
  }

  // The BIOS's part of a mode set, and the console's part of a write to
  // standard output (BIOS teletype on the text page, at no cost in time).
  void SetVideoMode(VgaMode mode, bool keepMemory);
  void ConsoleWrite(const uint8_t* bytes, size_t count);

  void RunDueEvents();
  void DeliverInterrupts();
  VirtualTime NextEventNs() {
    return std::min(pit.NextRisingEdgeNs(), vga.Timing().NextRetraceNs());
  }
  void SyncAudio(VirtualTime until);
  // Asks the host again whether it hears and sees; between the flush of a
  // retrace and the next render, so that no block is half made either way.
  void TakeHostSenses();
  void Idle(VirtualTime durationNs);
  void BeginRun();  // the program's run-time state as a fresh load leaves it

  const MachineConfig config;
  const Profile& profile;
  HostSink& host;
  const bool tracePorts;         // hand every port access to the host
  bool seesPictures;             // the host looks at the frames' pixels
  bool hearsAudio;               // the host listens to the cards
  const uint32_t portAccessNs;   // one bus cycle
  const bool collapsePolls;      // TakeUnchangedReadsAtOnce on (off: every read is a host call)

  VirtualClock clock;
  bool interruptFlag = true;                   // the processor's IF
  std::array<InterruptHandler, 256> vectors;   // the real-mode vector table at 0000:0000
  PortBus bus;
  Pic8259 pic;
  Pit8253 pit;
  Vga vga;
  BiosDataArea bios;
  HeapArena heap;
  Pcg32 random;                                // the run-time's RandSeed
  std::vector<std::unique_ptr<Gf1Card>> ownedCards;  // the GF1 cards, one per configured base
  std::vector<AudioSource*> audioSources;      // brought up to date at each retrace
  std::vector<Gf1Card*> gf1Cards;              // by index; see the wiring in machine.cpp
  uint64_t keyPresses = 0;                     // taken from the host since power-on
  // The charges of block moves and fills, for main and video memory: the ns x
  // bytes/us left over by earlier charges, and the last size charged with
  // its whole ns and ns x bytes/us (block chunks repeat one size, so most
  // charges need no division).
  struct MemoryCharge {
    uint64_t remainder = 0;
    uint32_t lastBytes = 0;
    uint64_t lastNs = 0;
    uint64_t lastRemainder = 0;
  };
  MemoryCharge mainMemoryCharge;
  MemoryCharge videoMemoryCharge;
};

// The state of the current machine (set by CurrentMachine).
extern Machine::Impl* currentState;
inline Machine::Impl& CurrentState() {
  assert(currentState != nullptr && "a platform function was used without a current machine");
  return *currentState;
}

}  // namespace machine
