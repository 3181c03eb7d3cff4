#include "support/song_run.h"

#include <cassert>

#include "demo/tick_hook.h"
#include "gus/gf1.h"
#include "gus/sample_memory.h"
#include "gus/voice.h"
#include "modload/loader.h"
#include "modload/module_header.h"
#include "modload/pattern_conversion.h"
#include "platform/heap.h"
#include "platform/machine/machine.h"
#include "player/player_clock.h"
#include "player/player_state.h"

namespace test {
namespace {

constexpr uint32_t kFrameBufferBytes = 64000;
// Playback is waited for in slices of virtual time; the tick hook counts.
constexpr machine::VirtualTime kWaitSliceNs = 5'000'000;

// RunProgram takes plain functions; the one run in progress is described here.
struct SongRun {
  const uint8_t* song;
  uint16_t size;
  SongRunOptions options;
  SongRunResult result;
};
SongRun* currentRun = nullptr;

// Only the modules that a song reaches: the pictures are not needed here.
void LoadSongModules() {
  ResetGf1Data();
  ResetSampleMemoryData();
  ResetModuleHeaderData();
  ResetPatternData();
  ResetLoaderData();
  ResetPlayerStateData();
  ResetTickHookData();
}

void PlaySong() {
  SongRun& run = *currentRun;
  machine::Machine& pc = machine::Current();
  void* frameBuffers[2] = {nullptr, nullptr};
  if (run.options.takeFrameBuffers) {
    for (void*& block : frameBuffers) block = HeapAllocate(kFrameBufferBytes);
  }
  const uint32_t heapBefore = pc.HeapBytesInUse();

  GusDetect();
  GusInit();
  PlayerInit();
  LoadModule(run.song, run.size);
  run.result.loadError = loadError;
  masterVolume = 16;
  StartPlayback();
  TickHookInstall(CountTick);
  // totalTicks wraps at 65536; the run's own count does not.
  uint32_t played = 0;
  uint16_t seen = 0;
  while (played < run.options.ticks) {
    pc.Idle(kWaitSliceNs);
    played += static_cast<uint16_t>(totalTicks - seen);
    seen = totalTicks;
  }
  TickHookRemove();
  StopPlayback();
  UnloadModule();
  GusStopAllVoices();

  run.result.ticksPlayed = played;
  run.result.heapBytesHeldAfterUnload = pc.HeapBytesInUse() - heapBefore;
  run.result.timerVectorRestored = pc.Vector(0x08) == machine::Machine::BiosTimerHandler();
  for (void* block : frameBuffers) HeapFree(block, kFrameBufferBytes);
}

}  // namespace

SongRunResult RunSong(const uint8_t* song, size_t size, const SongRunOptions& options,
                      machine::HostSink& host) {
  assert(size <= UINT16_MAX);
  machine::MachineConfig config;
  config.heapBytes = options.heapBytes;
  machine::Machine pc(config, host);
  SongRun run{song, static_cast<uint16_t>(size), options, {}};
  currentRun = &run;
  machine::RunProgram(pc, LoadSongModules, PlaySong);
  currentRun = nullptr;
  return run.result;
}

SongRunResult RunSong(const uint8_t* song, size_t size, const SongRunOptions& options) {
  machine::HostSink dropEverything;
  return RunSong(song, size, options, dropEverything);
}

}  // namespace test
