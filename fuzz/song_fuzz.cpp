// libFuzzer entry: any bytes, up to the 65535 that LoadModule takes, are a
// song that the player loads and plays for a few thousand timer ticks on a
// fresh machine. AddressSanitizer and UndefinedBehaviorSanitizer report any
// read or write outside a table, block or the blob; libFuzzer's -timeout
// reports a tick that never ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "support/song_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT16_MAX) return -1;  // not a song: keep it out of the corpus
  // 384 KB: with the two frame buffers taken, 86 pattern blocks fit, so the
  // songs with more reach the loader's out-of-memory path as well.
  test::SongRunOptions options;
  options.heapBytes = 384 * 1024;
  const test::SongRunResult result = test::RunSong(data, size, options);
  // Whatever the song, the load's blocks all come back and the timer vector
  // is the BIOS handler again once playback has stopped.
  if (result.heapBytesHeldAfterUnload != 0 || !result.timerVectorRestored) std::abort();
  return 0;
}
