// The machine as a whole: event scheduling on the one clock, interrupt
// delivery, the BIOS's own handlers, frames to the host, RunProgram.
#include "platform/machine/machine.h"

#include <gtest/gtest.h>

#include "host/memory/memory_host.h"
#include "platform/block_memory.h"
#include "platform/bios.h"
#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/machine/pic8259.h"
#include "platform/machine/pit8253.h"
#include "platform/machine/vga.h"
#include "platform/ports.h"
#include "platform/random.h"
#include "platform/video.h"
#include "support/test_machine.h"

namespace {

using machine::kNanosecondsPerSecond;

constexpr uint16_t kPicCommand = 0x20;
constexpr uint16_t kPicMask = 0x21;
constexpr uint16_t kPitControl = 0x43;
constexpr uint16_t kPitCounter0 = 0x40;

void ProgramPit(uint16_t divisor) {
  OutPortByte(kPitControl, 0x36);
  OutPortByte(kPitCounter0, static_cast<uint8_t>(divisor & 0xFF));
  OutPortByte(kPitCounter0, static_cast<uint8_t>(divisor >> 8));
}

// Handlers are plain functions; they report through these.
int timerCalls = 0;
int keyboardCalls = 0;
bool sawInterruptFlag = false;

void CountingTimerWithEoi() {
  ++timerCalls;
  OutPortByte(kPicCommand, 0x20);
}
void CountingTimerWithoutEoi() { ++timerCalls; }
void CountingKeyboard() {
  ++keyboardCalls;
  sawInterruptFlag = InterruptsEnabled();
  OutPortByte(kPicCommand, 0x20);
}

// Keeps only the frames' numbers and times (hashing 42000 frames would be slow).
class FrameTimesHost final : public machine::HostSink {
 public:
  void OnFrame(const machine::VgaFrame& frame) override {
    numbers.push_back(frame.number);
    times.push_back(frame.time);
  }
  std::vector<uint64_t> numbers;
  std::vector<machine::VirtualTime> times;
};

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    timerCalls = 0;
    keyboardCalls = 0;
    sawInterruptFlag = true;
  }
  test::TestMachine t;
};

TEST_F(MachineTest, PowerOnState) {
  EXPECT_EQ(t.pc.Now(), 0u);
  EXPECT_TRUE(t.pc.InterruptFlag());
  EXPECT_EQ(t.pc.Vector(0x08), machine::Machine::BiosTimerHandler());
  EXPECT_EQ(t.pc.Vector(0x09), machine::Machine::BiosKeyboardHandler());
  EXPECT_EQ(t.pc.Vector(0x10), machine::Machine::UnusedVectorHandler());
  EXPECT_EQ(t.pc.Vector(0x99), machine::Machine::UnusedVectorHandler());
  EXPECT_EQ(t.pc.Video().Mode(), machine::VgaMode::kText80x25);
  EXPECT_NE(t.pc.Gf1(0), nullptr);  // the default card at 0x220
  EXPECT_EQ(t.pc.Gf1(1), nullptr);
  EXPECT_EQ(InPortByte(kPicMask) & 0x03, 0);  // timer and keyboard unmasked
}

TEST_F(MachineTest, TimerRatesFollowTheDivisor) {
  struct Case {
    uint16_t divisor;
    uint64_t seconds;
    int low, high;
  };
  const Case cases[] = {{23863, 10, 499, 501}, {0, 10, 182, 182}, {11697, 10, 1019, 1021}};
  for (const Case& c : cases) {
    FrameTimesHost host;
    machine::Machine pc(test::DefaultTestConfig(), host);
    machine::CurrentMachine current(pc);
    struct {
      machine::Machine& pc;
    } m{pc};
    timerCalls = 0;
    DosSetVector(0x08, &CountingTimerWithEoi);
    DisableInterrupts();
    ProgramPit(c.divisor);
    // The new count runs from the end of the power-on period.
    m.pc.Idle(m.pc.Pit().NextRisingEdgeNs() - m.pc.Now());
    EXPECT_EQ(m.pc.Pit().CountInForce(), c.divisor == 0 ? 65536u : c.divisor);
    EnableInterrupts();  // the edge just taken
    EXPECT_EQ(timerCalls, 1);
    timerCalls = 0;
    m.pc.Idle(c.seconds * kNanosecondsPerSecond);
    EXPECT_GE(timerCalls, c.low) << c.divisor;
    EXPECT_LE(timerCalls, c.high) << c.divisor;
  }
}

TEST(MachineRatesTest, RetracesAndTimerDoNotDrift) {
  FrameTimesHost host;
  machine::Machine pc(test::DefaultTestConfig(), host);
  machine::CurrentMachine current(pc);
  timerCalls = 0;
  DosSetVector(0x08, &CountingTimerWithEoi);
  pc.Idle(10 * kNanosecondsPerSecond);
  const size_t frames = host.times.size();
  EXPECT_TRUE(frames == 700 || frames == 701) << frames;
  // Ten virtual minutes: the retrace of frame k starts at dot 359200 k +
  // 329600, so 15105000000 dots hold 42051 of them; 600 s x 1193182 / 65536
  // = 10923.9 timer ticks. Both exact to the count.
  pc.Idle(590 * kNanosecondsPerSecond);
  EXPECT_EQ(host.times.size(), 42051u);
  EXPECT_EQ(timerCalls, 10923);
  for (size_t i = 0; i < host.times.size(); ++i) {
    ASSERT_EQ(host.numbers[i], i);
    ASSERT_EQ(host.times[i], machine::VgaTiming::RetraceStartNs(i));
  }
  // Dot 15104689600 at 25.175 MHz, rounded up to the nanosecond.
  EXPECT_EQ(host.times.back(), 599'987'670'308u);
}

TEST_F(MachineTest, BiosTimerHandlerKeepsTheTimeOfDay) {
  const uint32_t start = t.pc.BiosTickCount();
  t.pc.Idle(10 * kNanosecondsPerSecond);
  EXPECT_EQ(t.pc.BiosTickCount() - start, 182u);
  EXPECT_EQ(t.pc.Pic().Isr(), 0);  // it sent its end of interrupt
  const DosTime now = DosGetTime();
  EXPECT_EQ(now.hour, 12);
  EXPECT_EQ(now.minute, 35);
  EXPECT_EQ(now.second, 5);  // 182 ticks are 9.99 s
}

TEST_F(MachineTest, HandlerWithoutEoiBlocksLaterTimerInterrupts) {
  DosSetVector(0x08, &CountingTimerWithoutEoi);
  t.pc.Idle(kNanosecondsPerSecond);
  EXPECT_EQ(timerCalls, 1);
  EXPECT_EQ(t.pc.Pic().Isr(), 0x01);
  EXPECT_EQ(t.pc.Pic().Irr() & 0x01, 0x01);  // later edges merged into one request
  OutPortByte(kPicCommand, 0x20);
  EXPECT_EQ(timerCalls, 2);  // the pending one, at once
}

TEST_F(MachineTest, MaskedRequestWaitsForUnmasking) {
  DosSetVector(0x09, &CountingKeyboard);
  OutPortByte(kPicMask, 0xFF);
  t.pc.RaiseIrq(1);
  t.pc.Idle(1000);
  EXPECT_EQ(keyboardCalls, 0);
  EXPECT_EQ(t.pc.Pic().Irr() & 0x02, 0x02);
  OutPortByte(kPicMask, 0xFD);
  EXPECT_EQ(keyboardCalls, 1);
  EXPECT_FALSE(sawInterruptFlag);  // handlers run with the flag clear
  EXPECT_TRUE(InterruptsEnabled());
}

TEST_F(MachineTest, NoDeliveryWhileTheFlagIsClear) {
  DosSetVector(0x09, &CountingKeyboard);
  DisableInterrupts();
  t.pc.RaiseIrq(1);
  t.pc.Idle(10000);
  InPortByte(0x3DA);
  EXPECT_EQ(keyboardCalls, 0);
  EnableInterrupts();
  EXPECT_EQ(keyboardCalls, 1);
}

// The host's key presses arrive at retraces only; those of one frame merge
// into one request, as the PIC holds one per line.
TEST_F(MachineTest, KeyPressesRaiseIrq1AtTheNextRetrace) {
  DosSetVector(0x09, &CountingKeyboard);
  auto toNextRetrace = [&](int64_t offsetNs) {
    t.pc.Idle(t.pc.Video().Timing().NextRetraceNs() - t.pc.Now() + static_cast<uint64_t>(offsetNs));
  };
  toNextRetrace(0);  // the first frame out of the way
  t.host.PressKeys(3);
  toNextRetrace(-1);
  EXPECT_EQ(keyboardCalls, 0);
  toNextRetrace(1);
  EXPECT_EQ(keyboardCalls, 1);
  toNextRetrace(1);
  EXPECT_EQ(keyboardCalls, 1);  // taken once
  t.host.PressKeys(1);
  toNextRetrace(1);
  EXPECT_EQ(keyboardCalls, 2);
}

TEST_F(MachineTest, UnmappedPortsFloat) {
  EXPECT_EQ(InPortByte(0x300), 0xFF);
  EXPECT_EQ(InPortWord(0x300), 0xFFFF);
  EXPECT_EQ(t.pc.Now(), 2 * uint64_t{t.pc.Config().profile->portAccessNs});
}

void ExitWithSeven() { DosExit(7); }
void ReturnAtOnce() {}
int loads = 0;
void CountLoad() { ++loads; }

TEST(MachineIdleTest, IdleRunsTheBiosHandlersWithoutACurrentMachine) {
  host::MemoryHost host;
  machine::Machine pc(test::DefaultTestConfig(), host);
  const uint32_t start = pc.BiosTickCount();
  pc.Idle(kNanosecondsPerSecond);
  EXPECT_EQ(pc.BiosTickCount() - start, 18u);
}

TEST(RunProgramTest, ExitCodesAndLoading) {
  host::MemoryHost host;
  machine::Machine pc(test::DefaultTestConfig(), host);
  loads = 0;
  EXPECT_EQ(machine::RunProgram(pc, &CountLoad, &ExitWithSeven).exitCode, 7);
  const machine::RunResult normal = machine::RunProgram(pc, &CountLoad, &ReturnAtOnce);
  EXPECT_EQ(normal.exitCode, 0);
  EXPECT_FALSE(normal.stoppedByHost);
  EXPECT_EQ(loads, 2);
}

class StoppingHost final : public machine::HostSink {
 public:
  void OnFrame(const machine::VgaFrame&) override { ++frames; }
  bool StopRequested() override { return frames >= 3; }
  int frames = 0;
};

void PollForever() {
  for (;;) InPortByte(0x3DA);
}

TEST(RunProgramTest, HostStopUnwindsTheRun) {
  StoppingHost host;
  machine::Machine pc(test::DefaultTestConfig(), host);
  const machine::RunResult result = machine::RunProgram(pc, nullptr, &PollForever);
  EXPECT_TRUE(result.stoppedByHost);
  EXPECT_EQ(host.frames, 3);
}

// After the program: the screen stands for the time asked, a retrace at a
// time, until a key or the host ends it; the keys reach the PIC as IRQ 1.
class KeyAtFrameHost final : public machine::HostSink {
 public:
  explicit KeyAtFrameHost(int keyAt, int stopAt = -1) : keyAt_(keyAt), stopAt_(stopAt) {}
  void OnFrame(const machine::VgaFrame& frame) override {
    ++frames;
    lastFrameTime = frame.time;
  }
  uint32_t TakeKeyPresses() override { return frames == keyAt_ ? 1 : 0; }
  bool StopRequested() override { return frames == stopAt_; }
  int frames = 0;
  machine::VirtualTime lastFrameTime = 0;

 private:
  int keyAt_;
  int stopAt_;
};

int keyboardInterrupts = 0;
void CountKeyboard() {
  ++keyboardInterrupts;
  OutPortByte(0x20, 0x20);
}

TEST(LingerTest, TheScreenStandsUntilItsTimeAKeyOrTheHostEndsIt) {
  struct Case {
    const char* what;
    int keyAt;
    int stopAt;
    machine::IdleEnd end;
    int frames;
  };
  const Case kCases[] = {
      {"the whole second", -1, -1, machine::IdleEnd::kStoodItsTime, 70},
      {"a key at the tenth retrace", 10, -1, machine::IdleEnd::kKeyPressed, 10},
      {"a key at the first", 1, -1, machine::IdleEnd::kKeyPressed, 1},
      {"the window closed", -1, 20, machine::IdleEnd::kStoppedByHost, 20},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    KeyAtFrameHost host(c.keyAt, c.stopAt);
    machine::Machine pc(test::DefaultTestConfig(), host);
    ASSERT_EQ(machine::RunProgram(pc, nullptr, &ReturnAtOnce).exitCode, 0);
    {
      machine::CurrentMachine current(pc);
      DosSetVector(0x09, &CountKeyboard);
    }
    keyboardInterrupts = 0;
    EXPECT_EQ(pc.IdleUntilKeyPress(kNanosecondsPerSecond), c.end);
    EXPECT_EQ(host.frames, c.frames);
    if (c.end == machine::IdleEnd::kStoodItsTime) {
      EXPECT_EQ(pc.Now(), kNanosecondsPerSecond);
    } else {
      EXPECT_LT(pc.Now(), host.lastFrameTime + 20'000'000) << "it ends at the retrace that brought the end";
    }
    EXPECT_EQ(keyboardInterrupts, c.keyAt > 0 ? 1 : 0);
  }
}

// A small program that uses every service: the timer at 50 Hz with a
// handler chained to the BIOS's, the DAC, the Screen, block moves, random
// draws and standard output.
uint8_t frameBuffer[64000];
InterruptHandler savedTimer = nullptr;
uint16_t accumulator = 0;
// How the program waits for the retrace: loops of single reads, or the
// machine's loop on the bits it tests.
bool waitWithInPortByteUntil = false;
// When each wait ended and each tick came, where the test wants them.
machine::Machine* runningMachine = nullptr;
std::vector<uint64_t> moments;

void Moment() {
  if (runningMachine != nullptr) moments.push_back(runningMachine->Now());
}

void WaitForRetraceEnd() {
  if (waitWithInPortByteUntil) {
    EXPECT_EQ(InPortByteUntil(0x3DA, 0x08, 0x08) & 0x08, 0x08);
    Moment();
    EXPECT_EQ(InPortByteUntil(0x3DA, 0x08, 0x00) & 0x08, 0x00);
    Moment();
    // Once into the displayed part of a line (bit 0 clear), and a test of
    // bits that always read 0, which ends at its first read.
    EXPECT_EQ(InPortByteUntil(0x3DA, 0x01, 0x00) & 0x01, 0x00);
    Moment();
    EXPECT_EQ(InPortByteUntil(0x3DA, 0x30, 0x00) & 0x30, 0x00);
  } else {
    while (!(InPortByte(0x3DA) & 0x08)) {
    }
    Moment();
    while (InPortByte(0x3DA) & 0x08) {
    }
    Moment();
    while (InPortByte(0x3DA) & 0x01) {
    }
    Moment();
    static_cast<void>(InPortByte(0x3DA));
  }
  Moment();
}

void FiftyHertzTimer() {
  Moment();
  ++frameBuffer[0];
  const uint16_t previous = accumulator;
  accumulator = static_cast<uint16_t>(accumulator + 23863);
  if (previous > accumulator) {
    DisableInterrupts();
    CallAsInterrupt(savedTimer);
  } else {
    OutPortByte(kPicCommand, 0x20);
  }
}

void SmallProgram() {
  accumulator = 0;
  for (uint32_t i = 0; i < sizeof frameBuffer; ++i) frameBuffer[i] = static_cast<uint8_t>(i);
  BiosSetVideoMode(kVideoMode320x200x256);
  RandomSeedFromClock();
  savedTimer = DosGetVector(0x08);
  DisableInterrupts();
  DosSetVector(0x08, &FiftyHertzTimer);
  ProgramPit(23863);
  EnableInterrupts();
  for (int frame = 0; frame < 40; ++frame) {
    WaitForRetraceEnd();
    DisableInterrupts();
    OutPortByte(0x3C8, static_cast<uint8_t>(RandomBelow(256)));
    for (int c = 0; c < 3; ++c) OutPortByte(0x3C9, static_cast<uint8_t>(RandomBelow(64)));
    EnableInterrupts();
    BlockMove(ScreenMemory(), frameBuffer, sizeof frameBuffer);
    frameBuffer[1 + RandomBelow(100)] ^= 0xFF;
  }
  DisableInterrupts();
  ProgramPit(0);
  DosSetVector(0x08, savedTimer);
  EnableInterrupts();
  BiosSetVideoMode(kVideoModeText80x25);
  const uint8_t text[] = {'d', 'o', 'n', 'e', '\r', '\n'};
  DosWriteStdout(text, sizeof text);
  DosExit(3);
}

struct RunRecord {
  std::vector<machine::PortAccess> trace;
  uint64_t hash;
  int exitCode;
  size_t frames;
  std::vector<uint64_t> moments;  // wait ends and ticks, in the order they came
};

struct SmallRun {
  bool collapsePolls = true;
  bool tracePorts = true;
  bool inPortByteUntil = true;
};

RunRecord RunSmallProgram(SmallRun run = {}) {
  machine::MachineConfig config = test::DefaultTestConfig();
  config.tracePorts = run.tracePorts;
  config.collapsePolls = run.collapsePolls;
  host::MemoryHost host;
  machine::Machine pc(config, host);
  waitWithInPortByteUntil = run.inPortByteUntil;
  runningMachine = &pc;
  moments.clear();
  const machine::RunResult result = machine::RunProgram(pc, nullptr, &SmallProgram);
  runningMachine = nullptr;
  return RunRecord{host.Trace(), host.RunHash(), result.exitCode, host.Frames().size(), moments};
}

bool SameAccess(const machine::PortAccess& a, const machine::PortAccess& b) {
  return a.time == b.time && a.port == b.port && a.value == b.value &&
         a.widthBits == b.widthBits && a.write == b.write;
}

TEST(DeterminismTest, TwoMachinesRunTheSameProgramAlike) {
  const RunRecord first = RunSmallProgram();
  const RunRecord second = RunSmallProgram();
  EXPECT_EQ(first.exitCode, 3);
  EXPECT_GE(first.frames, 40u);
  ASSERT_EQ(first.trace.size(), second.trace.size());
  for (size_t i = 0; i < first.trace.size(); ++i) {
    ASSERT_TRUE(SameAccess(first.trace[i], second.trace[i])) << "access " << i;
  }
  EXPECT_EQ(first.hash, second.hash);
  // The timer handler ran: its end-of-interrupt writes are in the trace.
  size_t eois = 0;
  for (const machine::PortAccess& a : first.trace) eois += a.port == 0x20 && a.write;
  EXPECT_GE(eois, 25u);  // 40 frames at 70 Hz: 0.57 s of 50 Hz ticks
}

// The retrace waits, with timer interrupts landing in them, give the same
// run whether each read is a host call or the machine takes the reads that
// find the tested bits alike at once: every access at its time and with its
// value, every interrupt and frame in the same place, every wait ending at
// the same nanosecond, traced or not. The loops of single reads that the
// waits stand for run alike too.
TEST(DeterminismTest, CollapsedPollsRunAsSpinningOnes) {
  const RunRecord spinning = RunSmallProgram({.collapsePolls = false});
  const RunRecord collapsed = RunSmallProgram();
  ASSERT_EQ(spinning.trace.size(), collapsed.trace.size());
  for (size_t i = 0; i < spinning.trace.size(); ++i) {
    ASSERT_TRUE(SameAccess(spinning.trace[i], collapsed.trace[i])) << "access " << i;
  }
  EXPECT_EQ(spinning.hash, collapsed.hash);
  EXPECT_EQ(spinning.frames, collapsed.frames);
  EXPECT_EQ(spinning.moments, collapsed.moments);
  EXPECT_GE(collapsed.moments.size(), 40u * 4 + 25);

  const RunRecord untraced = RunSmallProgram({.tracePorts = false});
  EXPECT_EQ(untraced.moments, spinning.moments);
  EXPECT_EQ(untraced.hash, spinning.hash);
  const RunRecord loops = RunSmallProgram({.inPortByteUntil = false});
  ASSERT_EQ(loops.trace.size(), spinning.trace.size());
  for (size_t i = 0; i < loops.trace.size(); ++i) {
    ASSERT_TRUE(SameAccess(loops.trace[i], spinning.trace[i])) << "access " << i;
  }
  EXPECT_EQ(loops.moments, spinning.moments);
}

}  // namespace
