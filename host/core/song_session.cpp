#include "host/core/song_session.h"

#include <algorithm>
#include <bitset>
#include <cstring>

#include "demo/program_image.h"
#include "gus/gf1.h"
#include "gus/sample_memory.h"
#include "modload/loader.h"
#include "platform/bios.h"
#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/heap.h"
#include "platform/machine/virtual_clock.h"
#include "player/player_clock.h"
#include "player/player_state.h"

namespace host {

namespace {

// How far the foreground lets virtual time run between two looks at the song.
constexpr machine::VirtualTime kIdleStep = machine::kNanosecondsPerSecond / 1000;
// The PIT's slowest count (65536 at 1193182 Hz, 55 ms) with room to spare:
// the first tick comes within it.
constexpr machine::VirtualTime kFirstTickWait = machine::kNanosecondsPerSecond / 5;
// Each of the presentation's two frame buffers.
constexpr uint32_t kFrameBufferBytes = 64000;

// The session's entry takes no arguments, as a program's entry does; these
// carry its settings in and its outcome out.
const SessionSettings* activeSettings = nullptr;
SessionOutcome* activeOutcome = nullptr;
InterruptHandler playerHandler = nullptr;
bool songDone = false;
bool songHalted = false;  // the last row started set speed 0
std::bitset<256 * kPatternRows> rowsSeen;

void ObserveTick(machine::VirtualTime tickTime) {
  // The player has just run its tick; tick 1 means the tick started a row.
  // A halted song stays on tick 1 without starting rows: only the tick that
  // ran the halting row counts.
  if (songHalted || tick != 1) return;
  const uint32_t key = uint32_t{currentOrder} * kPatternRows + (currentRow % kPatternRows);
  if (activeSettings->stopAfterOnePass && rowsSeen.test(key) &&
      ++activeOutcome->passesPlayed < activeSettings->passes) {
    rowsSeen.reset();
  }
  if (activeSettings->stopAfterOnePass && rowsSeen.test(key)) {
    songDone = true;
    activeOutcome->stop = StopReason::kOnePass;
    // The song stops where this tick began: nothing of the repeated row.
    activeOutcome->stopTime = tickTime;
    return;
  }
  rowsSeen.set(key);
  ++activeOutcome->rowsPlayed;
  songHalted = speed == 0;
  if (!activeSettings->onRow) return;

  RowStart start{};
  start.songTime = tickTime - activeOutcome->startTime;
  start.order = currentOrder;
  start.pattern = orders[currentOrder];
  start.row = currentRow;
  start.speed = speed;
  start.tempo = tempo;
  start.channels = std::min<uint8_t>(channelCount, kPatternChannels);
  const Pattern* block = start.pattern < kMaxPatterns ? patterns[start.pattern] : nullptr;
  start.cellsHeld = block != nullptr && currentRow < kPatternRows;
  if (start.cellsHeld) {
    std::memcpy(start.cells, block->cells[currentRow], sizeof start.cells);
  }
  activeSettings->onRow(start);
}

// In front of the player's handler, as the presentation's frame tick hook is.
void SessionTimerHandler() {
  const machine::VirtualTime tickTime = machine::Current().Now();
  // The song's time begins with its first tick, not with StartPlayback:
  // the PIT takes the new rate only once its running count is out, so the
  // wait before the first row is the timer's, not the song's.
  if (!activeOutcome->started) {
    activeOutcome->startTime = tickTime;
    activeOutcome->started = true;
  }
  if (songHalted && !songDone && activeSettings->stopAfterOnePass) {
    // The halting row has had its tick; nothing will ever start again.
    songDone = true;
    activeOutcome->stop = StopReason::kHalted;
    activeOutcome->stopTime = tickTime;
  }
  CallAsInterrupt(playerHandler);
  if (songDone) return;
  ++activeOutcome->ticksPlayed;
  ObserveTick(tickTime);
  const uint32_t maxTicks = activeSettings->maxTicks;
  if (!songDone && maxTicks != 0 && activeOutcome->ticksPlayed >= maxTicks) {
    songDone = true;
    activeOutcome->stop = StopReason::kTickLimit;
    activeOutcome->stopTime = machine::Current().Now();
  }
}

void CaptureLoad(SessionOutcome& outcome) {
  const std::vector<uint8_t>& song = *activeSettings->song;
  outcome.loadError = loadError;
  outcome.cardFound = gusBasePort != kGusNoCard;
  outcome.cardBytesNeeded = gusMemoryPointer;
  outcome.instrumentCount = instrumentCount;
  outcome.channelCount = channelCount;
  outcome.songLength = songLength;
  std::copy(orders, orders + 128, outcome.orders);
  outcome.patternCount = patternCount;
  std::copy(instruments, instruments + kInstrumentRecords, outcome.instruments);
  if (song.size() >= 1084) std::copy(song.begin() + 1080, song.begin() + 1084, outcome.tag);
}

void PlayLoadedSong(const SessionSettings& settings, SessionOutcome& outcome) {
  machine::Machine& pc = machine::Current();
  masterVolume = settings.masterVolume;
  StartPlayback();
  if (settings.startOrder != 0) {
    // Before the first tick, which takes the next position as its own.
    DisableInterrupts();
    currentOrder = settings.startOrder;
    nextOrder = settings.startOrder;
    EnableInterrupts();
  }
  playerHandler = DosGetVector(kTimerVector);
  DosSetVector(kTimerVector, SessionTimerHandler);

  const machine::VirtualTime firstTickBy = pc.Now() + kFirstTickWait;
  while (!outcome.started && pc.Now() < firstTickBy) pc.Idle(kIdleStep);
  if (!outcome.started) {
    outcome.startTime = pc.Now();
    outcome.started = true;
  }
  const machine::VirtualTime limit = outcome.startTime + settings.maxSongTime;
  while (!songDone && pc.Now() < limit) {
    pc.Idle(std::min(kIdleStep, limit - pc.Now()));
  }
  if (!songDone) {
    outcome.stop = StopReason::kTimeLimit;
    outcome.stopTime = limit;
  }

  DosSetVector(kTimerVector, playerHandler);
  StopPlayback();
}

void SessionEntry() {
  const SessionSettings& settings = *activeSettings;
  SessionOutcome& outcome = *activeOutcome;
  machine::Machine& pc = machine::Current();

  void* frameBuffers[2] = {nullptr, nullptr};
  if (settings.takeFrameBuffers) {
    for (void*& block : frameBuffers) block = HeapAllocate(kFrameBufferBytes);
  }
  const uint32_t heapBefore = pc.HeapBytesInUse();

  // The presentation plays its song in mode 13h; the text mode would also
  // have the VGA draw its 720 x 400 picture at every retrace, by far the
  // largest cost of a song's run.
  BiosSetVideoMode(kVideoMode320x200x256);
  GusDetect();
  GusInit();
  PlayerInit();
  LoadModule(settings.song->data(), static_cast<uint16_t>(settings.song->size()));
  CaptureLoad(outcome);
  const bool goOn = !settings.onLoaded || settings.onLoaded(outcome);
  if (goOn && !settings.loadOnly && (outcome.Playable() || settings.playUnplayable)) {
    PlayLoadedSong(settings, outcome);
  }
  UnloadModule();

  outcome.heapBytesHeldAfterUnload = pc.HeapBytesInUse() - heapBefore;
  outcome.timerVectorRestored = pc.Vector(kTimerVector) == machine::Machine::BiosTimerHandler();
  for (void* block : frameBuffers) {
    if (block != nullptr) HeapFree(block, kFrameBufferBytes);
  }
}

}  // namespace

void RunSongSession(machine::Machine& pc, const SessionSettings& settings, SessionOutcome& outcome) {
  outcome = SessionOutcome{};
  outcome.cardBytes = pc.Config().gusMemoryBytes;
  activeSettings = &settings;
  activeOutcome = &outcome;
  playerHandler = nullptr;
  songDone = false;
  songHalted = false;
  rowsSeen.reset();

  const machine::RunResult result = machine::RunProgram(pc, LoadProgramImage, SessionEntry);
  if (result.stoppedByHost && outcome.stop != StopReason::kOnePass &&
      outcome.stop != StopReason::kHalted) {
    outcome.stop = StopReason::kHost;
    outcome.stopTime = pc.Now();
  }
  activeSettings = nullptr;
  activeOutcome = nullptr;
}

SessionOutcome RunUnheard(machine::MachineConfig config, SessionSettings settings) {
  config.gusBasePorts.clear();
  settings.playUnplayable = true;
  machine::HostSink nothing;
  machine::Machine pc(config, nothing);
  machine::CurrentMachine current(pc);
  SessionOutcome outcome;
  RunSongSession(pc, settings, outcome);
  return outcome;
}

namespace {

// The first frame of the block at or after time t, or block.frames.
uint32_t FirstFrameFrom(const machine::AudioBlock& block, machine::VirtualTime t) {
  if (t <= block.firstFrameTime) return 0;
  // floor(k x 10^9 / rate) >= t - firstFrameTime  <=>  k >= (t - firstFrameTime) x rate / 10^9
  const uint64_t k = machine::ScaleCeil(t - block.firstFrameTime, block.rateHz, machine::kNanosecondsPerSecond);
  return static_cast<uint32_t>(std::min<uint64_t>(k, block.frames));
}

}  // namespace

void SongAudioSink::OnAudio(const machine::AudioBlock& block) {
  if (!outcome_.started) return;
  const bool stopped = outcome_.stop != StopReason::kNotStarted;
  // Frame k is at firstFrameTime + k x 10^9 / rate (rounded down), so the
  // frames from startTime on and before stopTime are a range, found without
  // a division per frame.
  const uint32_t first = FirstFrameFrom(block, outcome_.startTime);
  const uint32_t end = stopped ? FirstFrameFrom(block, outcome_.stopTime) : block.frames;
  if (first >= end) return;
  machine::AudioBlock part = block;
  part.samples = block.samples + 2 * size_t{first};
  part.frames = end - first;
  part.firstFrame = block.firstFrame + first;
  part.firstFrameTime =
      block.firstFrameTime + uint64_t{first} * machine::kNanosecondsPerSecond / block.rateHz;
  // The song's sound starts its own time line: its first sample is at 0.
  if (!originSet_) {
    origin_ = part.firstFrameTime;
    originSet_ = true;
  }
  part.firstFrameTime -= origin_;
  next_.OnAudio(part);
}

}  // namespace host
