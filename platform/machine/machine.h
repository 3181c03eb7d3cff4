// The emulated PC: one virtual clock, the port bus, the interrupt flag and
// vector table, the devices (PIC, PIT, VGA, GF1 cards) and the DOS/BIOS state.
//
// The machine never sleeps and knows no wall clock: time passes only inside
// platform calls, and the host decides how virtual time relates to wall time.
// The devices are objects owned by the machine, so a test can make a fresh
// one; the platform's plain functions reach the machine made current by a
// CurrentMachine.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/machine/guest_types.h"
#include "platform/machine/host_sink.h"
#include "platform/machine/profiles.h"
#include "platform/machine/timing.h"

namespace machine {

class Pic8259;
class Pit8253;
class Vga;
class Gf1Card;

struct MachineConfig {
  const Profile* profile = &kProfile486;
  uint32_t heapBytes = 512 * 1024;
  DosTime startTime = {12, 0, 0, 0};  // time of day at power-on
  std::vector<uint16_t> gusBasePorts = {0x220};  // empty: no card
  uint32_t gusMemoryBytes = 1024 * 1024;
  bool tracePorts = false;  // hand every port access to the host
  // Let a program's loop on the bits of a port whose value is a function of
  // time (InPortByteUntil) skip the host calls of the reads that find them
  // alike (the result is the same either way; off, for comparison, every
  // read is a call).
  bool collapsePolls = true;
};

// How Machine::IdleUntilKeyPress ended.
enum class IdleEnd { kStoodItsTime, kKeyPressed, kStoppedByHost };

class Machine {
 public:
  Machine(const MachineConfig& config, HostSink& host);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineConfig& Config() const;
  HostSink& Host();
  VirtualTime Now() const;

  Pic8259& Pic();
  Pit8253& Pit();
  Vga& Video();
  Gf1Card* Gf1(size_t index = 0);  // nullptr where no card is installed

  bool InterruptFlag() const;
  InterruptHandler Vector(uint8_t vector) const;
  // The machine's own handlers that the vector table holds at power-on.
  static InterruptHandler BiosTimerHandler();     // INT 8: counts the time of day, sends EOI
  static InterruptHandler BiosKeyboardHandler();  // INT 9
  static InterruptHandler UnusedVectorHandler();

  uint32_t BiosTickCount() const;  // 0040:006C
  uint32_t HeapBytesInUse() const;
  uint32_t HeapCapacity() const;

  // Lets virtual time pass without any port access (a busy CPU), with the
  // usual interrupt delivery at the end. A busy CPU with the interrupt flag
  // set takes each interrupt as it comes, so there is also a delivery point
  // after every device event on the way (a PIT edge, a retrace). Outside
  // RunProgram, a host that asks to stop at a retrace on the way makes it
  // throw machine::HostStop (machine_impl.h) to the caller.
  void Idle(VirtualTime duration);

  // After a program has ended: the final screen stands for duration as
  // idle time passes, frames and sound going on. A key press (the host's
  // TakeKeyPresses) or a host that asks to stop ends it early; it says which.
  IdleEnd IdleUntilKeyPress(VirtualTime duration);

  // A rising edge on the PIC's input line irq (0..7), delivered at the next
  // delivery point. For tests; a host's key presses come in through
  // HostSink::TakeKeyPresses at the retraces.
  void RaiseIrq(uint8_t irq);

  struct Impl;
  Impl& State();

 private:
  std::unique_ptr<Impl> impl_;
};

// Makes a machine the one that the platform functions reach, for the lifetime
// of this object; the previous one is current again afterwards.
class CurrentMachine {
 public:
  explicit CurrentMachine(Machine& machine);
  ~CurrentMachine();
  CurrentMachine(const CurrentMachine&) = delete;
  CurrentMachine& operator=(const CurrentMachine&) = delete;

 private:
  Machine* previous_;
};

// The current machine. Using a platform function without one is a fault of
// our own code (asserted).
Machine& Current();

struct RunResult {
  int exitCode;          // the code given to DosExit, or 0 when entry returned
  bool stoppedByHost;    // the host asked to stop before the program ended
};

// Loads the program afresh (loadImage restores every module's initialised
// data and the pristine picture blocks), then runs entry on the machine until
// it returns or ends the process. With a command, the screen shows what DOS
// showed around a program started from its prompt: before it, the prompt
// with the command typed after it and Enter; after it, the prompt again on a
// line of its own (not after a stop by the host). Neither costs time or
// reaches the host's standard output.
RunResult RunProgram(Machine& machine, void (*loadImage)(), void (*entry)(),
                     const char* command = nullptr);

}  // namespace machine
