#include "modplay/modplay.h"

#include <algorithm>

#include "demo/screen.h"
#include "gus/gf1.h"
#include "gus/sample_memory.h"
#include "modload/loader.h"
#include "modload/mod_format.h"
#include "modload/module_header.h"
#include "modplay/pass_watch.h"
#include "platform/bios.h"
#include "platform/cpu.h"
#include "platform/heap.h"
#include "player/player_clock.h"
#include "player/player_state.h"

const ModPlaySettings* modPlaySettings = nullptr;
ModPlayOutcome* modPlayOutcome = nullptr;

namespace {

// How far the foreground lets time run between two looks at the song.
constexpr uint64_t kIdleStep = kClockNsPerSecond / 1000;
// The PIT's slowest count (65536 at 1193182 Hz, 55 ms) with room to spare:
// the first tick comes within it.
constexpr uint64_t kFirstTickWait = kClockNsPerSecond / 5;
constexpr int kFrameBuffers = 2;  // Main's work buffer and background

void CaptureLoad(const std::vector<uint8_t>& song, ModPlayOutcome& outcome) {
  outcome.loadError = loadError;
  outcome.cardFound = gusBasePort != kGusNoCard;
  outcome.cardBytesNeeded = gusMemoryPointer;
  outcome.instrumentCount = instrumentCount;
  outcome.channelCount = channelCount;
  outcome.songLength = songLength;
  std::copy(orders, orders + kModOrderListEntries, outcome.orders);
  outcome.patternCount = patternCount;
  std::copy(instruments, instruments + kInstrumentRecords, outcome.instruments);
  if (song.size() >= kModHeaderBytes) {
    std::copy_n(song.begin() + kModTagOffset, kModTagBytes, outcome.tag);
  }
}

void PlayLoadedSong(const ModPlaySettings& settings, ModPlayOutcome& outcome) {
  masterVolume = settings.masterVolume;
  StartPlayback();
  if (settings.startOrder != 0) {
    // Before the first tick, which takes the next position as its own.
    DisableInterrupts();
    currentOrder = settings.startOrder;
    nextOrder = settings.startOrder;
    EnableInterrupts();
  }
  PassWatchInstall();

  const uint64_t firstTickBy = ClockNs() + kFirstTickWait;
  while (!outcome.started && ClockNs() < firstTickBy) IdleNs(kIdleStep);
  if (!outcome.started) {
    outcome.startTime = ClockNs();
    outcome.started = true;
  }
  const uint64_t limit = outcome.startTime + settings.maxSongTime;
  while (!PassWatchDone() && ClockNs() < limit) {
    IdleNs(std::min(kIdleStep, limit - ClockNs()));
  }
  if (!PassWatchDone()) {
    outcome.stop = StopReason::kTimeLimit;
    outcome.stopTime = limit;
  }

  PassWatchRemove();
  StopPlayback();
}

}  // namespace

void ModPlayMain() {
  const ModPlaySettings& settings = *modPlaySettings;
  ModPlayOutcome& outcome = *modPlayOutcome;

  void* frameBuffers[kFrameBuffers] = {nullptr, nullptr};
  if (settings.takeFrameBuffers) {
    for (void*& block : frameBuffers) block = HeapAllocate(kFrameBufferBytes);
  }

  // The presentation plays its song in mode 13h; the text mode would also
  // have the VGA draw its 720 x 400 picture at every retrace, by far the
  // largest cost of a song's run.
  BiosSetVideoMode(kVideoMode320x200x256);
  GusDetect();
  GusInit();
  PlayerInit();
  LoadModule(settings.song->data(), static_cast<uint16_t>(settings.song->size()));
  CaptureLoad(*settings.song, outcome);
  const bool goOn = !settings.onLoaded || settings.onLoaded(outcome);
  if (goOn && !settings.loadOnly && (outcome.Playable() || settings.playUnplayable)) {
    PlayLoadedSong(settings, outcome);
  }
  UnloadModule();

  for (void* block : frameBuffers) {
    if (block != nullptr) HeapFree(block, kFrameBufferBytes);
  }
}
