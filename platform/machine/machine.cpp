#include "platform/machine/machine.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "platform/machine/machine_impl.h"

namespace machine {

Machine::Impl* currentState = nullptr;

namespace {

Machine* currentMachine = nullptr;

// INT 8, the BIOS timer handler: the time-of-day count, the user timer tick
// (INT 1Ch) and the end of interrupt, in that order as the AT BIOS does.
void BiosTimer() {
  Machine::Impl& state = CurrentState();
  state.bios.TimerTick();
  state.SoftwareInterrupt(kUserTimerTickVector);
  state.OutByte(kPicPort, Pic8259::kNonSpecificEoi);
}

// INT 9, the BIOS keyboard handler. There is no keyboard controller behind
// port 0x60 here, so there is no scan code to read: it only acknowledges.
void BiosKeyboard() { CurrentState().OutByte(kPicPort, Pic8259::kNonSpecificEoi); }

void UnusedVector() {}

}  // namespace

Machine::Impl::Impl(const MachineConfig& machineConfig, HostSink& hostSink)
    : config(machineConfig),
      profile(*machineConfig.profile),
      host(hostSink),
      tracePorts(machineConfig.tracePorts),
      seesPictures(hostSink.SeesPictures()),
      hearsAudio(hostSink.HearsAudio()),
      portAccessNs(machineConfig.profile->portAccessNs),
      collapsePolls(machineConfig.collapsePolls),
      bios(machineConfig.startTime),
      heap(machineConfig.heapBytes) {
  vectors.fill(&UnusedVector);
  vectors[0x08] = &BiosTimer;
  vectors[0x09] = &BiosKeyboard;

  bus.Map(kPicPort, 2, pic, Pic8259::kCommandOffset);
  bus.Map(kPitCounter0Port, 1, pit, Pit8253::kCounter0Offset);
  bus.Map(kPitControlPort, 1, pit, Pit8253::kControlOffset);
  bus.Map(kVgaDacFirstPort, 4, vga, Vga::kDacOffset);
  bus.Map(kVgaInputStatusPort, 1, vga, Vga::kInputStatusOffset);

  // One GF1 card per configured base, each at base + 0x000..0x00F and
  // base + 0x100..0x10F (offsets 0x000 and 0x100 of the card).
  for (const uint16_t base : config.gusBasePorts) {
    Gf1Card& card = *ownedCards.emplace_back(std::make_unique<Gf1Card>(config.gusMemoryBytes));
    bus.Map(base, kGf1LowRangeSize, card, 0x000);
    bus.Map(static_cast<uint16_t>(base + kGf1HighRangeOffset), kGf1HighRangeSize, card,
            kGf1HighRangeOffset);
    card.SetHeard(hearsAudio);
    audioSources.push_back(&card);
    gf1Cards.push_back(&card);
  }
}

void Machine::Impl::RunDueEvents() {
  for (;;) {
    const VirtualTime pitAt = pit.NextRisingEdgeNs();
    const VirtualTime retraceAt = vga.Timing().NextRetraceNs();
    if (pitAt <= retraceAt) {
      if (pitAt > clock.Now()) return;
      pit.TakeRisingEdge();
      pic.Raise(0);  // OUT0 drives IR0
    } else {
      if (retraceAt > clock.Now()) return;
      const uint64_t frame = vga.Timing().TakeRetrace();
      SyncAudio(retraceAt);
      host.OnFrame(vga.Frame(frame, retraceAt, seesPictures));
      for (uint32_t presses = host.TakeKeyPresses(); presses > 0; --presses) {
        ++keyPresses;
        pic.Raise(kKeyboardIrq);
      }
      if (host.StopRequested()) throw HostStop{};
      TakeHostSenses();
    }
  }
}

void Machine::Impl::TakeHostSenses() {
  seesPictures = host.SeesPictures();
  const bool hears = host.HearsAudio();
  if (hears == hearsAudio) return;
  hearsAudio = hears;
  for (AudioSource* source : audioSources) source->SetHeard(hears);
}

void Machine::Impl::SetVideoMode(VgaMode mode, bool keepMemory) {
  vga.SetMode(mode, keepMemory);
  bios.Cursor() = {0, 0};
  vga.Cursor().location = CursorLocation(bios.Cursor());
}

// Only the text page shows the console; in mode 13h the BIOS would draw the
// characters into the pixels, which is not emulated.
void Machine::Impl::ConsoleWrite(const uint8_t* bytes, size_t count) {
  if (vga.Mode() != VgaMode::kText80x25) return;
  for (size_t i = 0; i < count; ++i) ConsoleOutput(vga.Memory().Text(), bios.Cursor(), bytes[i]);
  vga.Cursor().location = CursorLocation(bios.Cursor());
}

void Machine::Impl::DeliverInterrupts() {
  while (interruptFlag && pic.HasDeliverableRequest()) {
    RunAsInterrupt(vectors[pic.Acknowledge()]);
  }
}

void Machine::Impl::TakeUnchangedReadsAtOnce(uint16_t port, uint8_t mask, VirtualTime at) {
  // A request that a delivery point would take at once (raised from outside
  // the run) ends the poll at the first read after it, as spinning would.
  if (interruptFlag && pic.HasDeliverableRequest()) return;
  const VirtualTime until = std::min(bus.ReadConstantUntilNs(port, at, mask), NextEventNs());
  if (until <= at + portAccessNs) return;
  // Reads at at + k cycles for k = 1 .. skipped find the bits alike and no
  // event runs in the cycles after them; the read at at + skipped cycles is
  // the one whose cycle comes next, as this read's own.
  const uint64_t gap = until - at - 1;
  // The gap is below a frame but for the longest waits: a 32-bit division
  // where it fits, as it costs a fraction of a 64-bit one.
  const uint64_t skipped = gap <= UINT32_MAX ? uint32_t(gap) / portAccessNs : gap / portAccessNs;
  if (tracePorts) {
    // The device's answer is a function of time: each read as it was made.
    for (uint64_t k = 1; k <= skipped; ++k) {
      const VirtualTime readAt = at + k * portAccessNs;
      host.OnPortAccess(PortAccess{readAt, port, bus.ReadByte(port, readAt), 8, false});
    }
  }
  clock.Advance(skipped * portAccessNs);
}

void Machine::Impl::SyncAudio(VirtualTime until) {
  for (AudioSource* source : audioSources) {
    source->RenderUntil(until);
    source->FlushOutput(host);
  }
}

void Machine::Impl::ChargeMemory(uint32_t bytes, bool videoMemory) {
  const uint32_t bytesPerUs = videoMemory ? profile.videoMemoryBytesPerUs
                                          : profile.mainMemoryBytesPerUs;
  MemoryCharge& charge = videoMemory ? videoMemoryCharge : mainMemoryCharge;
  if (bytes != charge.lastBytes) {
    charge.lastBytes = bytes;
    charge.lastNs = uint64_t{bytes} * 1000 / bytesPerUs;
    charge.lastRemainder = uint64_t{bytes} * 1000 % bytesPerUs;
  }
  // (bytes x 1000 + remainder) / bytesPerUs, the remainder kept: both
  // remainders are below bytesPerUs, so their sum carries at most once.
  uint64_t ns = charge.lastNs;
  charge.remainder += charge.lastRemainder;
  if (charge.remainder >= bytesPerUs) {
    charge.remainder -= bytesPerUs;
    ++ns;
  }
  Advance(ns);
}

void Machine::Impl::Idle(VirtualTime durationNs) {
  const VirtualTime end = Now() + durationNs;
  while (Now() < end) {
    const VirtualTime next =
        std::min({end, pit.NextRisingEdgeNs(), vga.Timing().NextRetraceNs()});
    Advance(next - Now());
    DeliveryPoint();
  }
}

void Machine::Impl::BeginRun() {
  interruptFlag = true;  // DOS starts a program with interrupts enabled
  random.Seed(0);        // the run-time's RandSeed starts at 0
}

Machine::Machine(const MachineConfig& config, HostSink& host) {
  assert(config.profile != nullptr);
  impl_ = std::make_unique<Impl>(config, host);
}

Machine::~Machine() {
  if (currentMachine == this) {
    currentMachine = nullptr;
    currentState = nullptr;
  }
}

const MachineConfig& Machine::Config() const { return impl_->config; }
HostSink& Machine::Host() { return impl_->host; }
VirtualTime Machine::Now() const { return impl_->Now(); }
Pic8259& Machine::Pic() { return impl_->pic; }
Pit8253& Machine::Pit() { return impl_->pit; }
Vga& Machine::Video() { return impl_->vga; }
Gf1Card* Machine::Gf1(size_t index) {
  return index < impl_->gf1Cards.size() ? impl_->gf1Cards[index] : nullptr;
}
bool Machine::InterruptFlag() const { return impl_->interruptFlag; }
InterruptHandler Machine::Vector(uint8_t vector) const { return impl_->vectors[vector]; }
InterruptHandler Machine::BiosTimerHandler() { return &BiosTimer; }
InterruptHandler Machine::BiosKeyboardHandler() { return &BiosKeyboard; }
InterruptHandler Machine::UnusedVectorHandler() { return &UnusedVector; }
uint32_t Machine::BiosTickCount() const { return impl_->bios.TickCount(); }
uint32_t Machine::HeapBytesInUse() const { return impl_->heap.BytesInUse(); }
uint32_t Machine::HeapCapacity() const { return impl_->heap.CapacityBytes(); }
// The handlers that run on the way reach the machine as the current one,
// so it is made current for the call (a host may idle it between runs).
void Machine::Idle(VirtualTime duration) {
  CurrentMachine current(*this);
  impl_->Idle(duration);
}
// Idles a frame at a time, so that a key press ends it at the retrace that
// brought it.
IdleEnd Machine::IdleUntilKeyPress(VirtualTime duration) {
  CurrentMachine current(*this);
  Impl& state = *impl_;
  const uint64_t pressesBefore = state.keyPresses;
  const VirtualTime end = state.Now() + duration;
  state.host.OnLinger();
  try {
    while (state.Now() < end && state.keyPresses == pressesBefore) {
      state.Idle(std::min(end, state.vga.Timing().NextRetraceNs() + 1) - state.Now());
    }
  } catch (const HostStop&) {
    return IdleEnd::kStoppedByHost;
  }
  state.SyncAudio(state.Now());
  return state.keyPresses == pressesBefore ? IdleEnd::kStoodItsTime : IdleEnd::kKeyPressed;
}
void Machine::RaiseIrq(uint8_t irq) {
  assert(irq < 8);
  impl_->pic.Raise(irq);
}
Machine::Impl& Machine::State() { return *impl_; }

CurrentMachine::CurrentMachine(Machine& machine) : previous_(currentMachine) {
  currentMachine = &machine;
  currentState = &machine.State();
}

CurrentMachine::~CurrentMachine() {
  currentMachine = previous_;
  currentState = previous_ ? &previous_->State() : nullptr;
}

Machine& Current() {
  assert(currentMachine != nullptr && "a platform function was used without a current machine");
  return *currentMachine;
}

namespace {
constexpr char kPrompt[] = "C:\\>";

void ConsoleText(Machine::Impl& state, const std::string& text) {
  state.ConsoleWrite(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}
}  // namespace

RunResult RunProgram(Machine& machine, void (*loadImage)(), void (*entry)(), const char* command) {
  CurrentMachine current(machine);
  Machine::Impl& state = machine.State();
  if (command != nullptr) ConsoleText(state, std::string(kPrompt) + command + "\r\n");
  state.BeginRun();
  RunResult result{0, false};
  try {
    if (loadImage != nullptr) loadImage();
    entry();
  } catch (const ProcessExit& exit) {
    result.exitCode = exit.exitCode;
  } catch (const HostStop&) {
    result.stoppedByHost = true;
  }
  if (command != nullptr && !result.stoppedByHost) ConsoleText(state, std::string("\r\n") + kPrompt);
  state.SyncAudio(state.Now());
  return result;
}

}  // namespace machine
