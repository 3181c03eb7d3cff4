/*
 * Plays the given song bytes through the song session on a machine built afresh for each call, and
 * returns four values from its outcome. The overload without a host hands in a plain HostSink.
 */
#include "support/song_run.h"

#include <cassert>
#include <vector>

#include "host/core/song_session.h"
#include "platform/machine/machine.h"

namespace test {

SongRunResult RunSong(const uint8_t* song, size_t size, const SongRunOptions& options,
                      machine::HostSink& host) {
  assert(size <= UINT16_MAX);
  machine::MachineConfig config;
  config.heapBytes = options.heapBytes;
  config.gusMemoryBytes = options.gusMemoryBytes;
  machine::Machine pc(config, host);
  // The settings hold only a pointer to this copy, so it has to live until the session returns.
  const std::vector<uint8_t> bytes(song, song + size);
  ModPlaySettings settings;
  settings.song = &bytes;
  settings.stopAfterOnePass = false;
  settings.maxTicks = options.ticks;
  settings.playUnplayable = true;
  settings.takeFrameBuffers = options.takeFrameBuffers;
  ModPlayOutcome outcome;
  host::RunSongSession(pc, settings, outcome);
  return {outcome.loadError, outcome.ticksPlayed, outcome.heapBytesHeldAfterUnload, outcome.timerVectorRestored};
}

SongRunResult RunSong(const uint8_t* song, size_t size, const SongRunOptions& options) {
  machine::HostSink dropEverything;
  return RunSong(song, size, options, dropEverything);
}

}  // namespace test
