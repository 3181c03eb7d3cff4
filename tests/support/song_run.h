// A song from outside played through the song session (host/core) for a
// number of timer ticks on a fresh machine, even after a failed load.
//
// The song fuzzer runs every input through it, and the regression tests run
// the songs that the fuzzer once broke the player with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/machine/host_sink.h"

namespace test {

struct SongRunOptions {
  uint32_t ticks = 2000;  // timer ticks of playback between start and stop
  // The presentation's heap: its two frame buffers are taken before the
  // load, as Main takes them, so a song with many patterns can run out.
  uint32_t heapBytes = 512 * 1024;
  bool takeFrameBuffers = true;
  uint32_t gusMemoryBytes = 1024 * 1024;  // the card's: 256, 512, 768 or 1024 KB
};

struct SongRunResult {
  uint16_t loadError;
  uint32_t ticksPlayed;
  uint32_t heapBytesHeldAfterUnload;  // beyond the frame buffers; 0 when all came back
  bool timerVectorRestored;           // INT 8 holds the BIOS handler again
};

// size is at most 65535, as LoadModule takes it. The host receives the
// machine's frames and audio; the default one drops them.
SongRunResult RunSong(const uint8_t* song, size_t size, const SongRunOptions& options = {});
SongRunResult RunSong(const uint8_t* song, size_t size, const SongRunOptions& options,
                      machine::HostSink& host);

}  // namespace test
