// libFuzzer entry: any bytes, up to the 65535 that LoadModule takes, are a
// song that the player loads and plays for a few thousand timer ticks on a
// fresh machine. AddressSanitizer and UndefinedBehaviorSanitizer report any
// read or write outside a table, block or the blob; libFuzzer's -timeout
// reports a tick that never ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "support/song_run.h"

namespace {

// The PC a song is tried on, picked by the song's last byte. The first of
// each, a full card and a 384 KB heap, holds 86 pattern blocks beside the two
// frame buffers, so the songs with more reach the loader's out-of-memory
// path. The smallest heap barely holds the frame buffers; the
// smaller cards make the sample placement run out.
constexpr uint32_t kCardMemoryKb[] = {1024, 256, 512, 768};
constexpr uint32_t kHeapKb[] = {384, 140, 192, 256, 320, 448, 512, 640};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT16_MAX) return -1;  // not a song: keep it out of the corpus
  // The song's last byte picks the PC as well. It is sample data or a
  // pattern's last cell, so the corpus keeps its meaning while a change of
  // one byte tries a song on another PC.
  const uint8_t pick = size > 0 ? data[size - 1] : 0;
  test::SongRunOptions options;
  options.gusMemoryBytes = kCardMemoryKb[pick & 3] * 1024;
  options.heapBytes = kHeapKb[(pick >> 2) & 7] * 1024;
  const test::SongRunResult result = test::RunSong(data, size, options);
  // Whatever the song, the load's blocks all come back and the timer vector
  // is the BIOS handler again once playback has stopped.
  if (result.heapBytesHeldAfterUnload != 0 || !result.timerVectorRestored) std::abort();
  return 0;
}
