#include "host/core/song_heap.h"

#include "assets/embedded_assets.h"
#include "demo/screen.h"
#include "host/core/options.h"
#include "modload/mod_format.h"
#include "modload/pattern_conversion.h"

namespace host {

namespace {

constexpr uint32_t kFrameBuffers = 2;  // Main's work buffer and background

// The blocks that the loader takes for the song's order list, found where
// the loader reads it; a tag of more channels than the player drives stops
// the load before any block.
uint32_t PatternBlocks(const uint8_t* song, uint32_t sizeBytes) {
  if (sizeBytes < kModHeaderBytes15) return 0;
  const uint8_t channels = sizeBytes >= kModHeaderBytes ? ModTagChannels(song + kModTagOffset) : 0;
  if (channels > kModMaxPlayedChannels) return 0;
  const uint32_t orderList = channels != 0 ? kModOrderListOffset31 : kModOrderListOffset15;
  return PatternBlocksFor(song + orderList);
}

}  // namespace

uint32_t HeapBytesForSong(const uint8_t* song, uint32_t sizeBytes) {
  return kFrameBuffers * kFrameBufferBytes + PatternBlocks(song, sizeBytes) * uint32_t{sizeof(Pattern)};
}

std::string HeapShortageNote(uint32_t heapKb) { return HeapShortageNote(heapKb, songBlob, songBlobSize); }

std::string HeapShortageNote(uint32_t heapKb, const uint8_t* song, uint32_t sizeBytes) {
  const uint64_t heapBytes = uint64_t{heapKb} * 1024;
  const uint32_t needed = HeapBytesForSong(song, sizeBytes);
  // Without room for the frame buffers the run ends at once, with its own message.
  if (heapBytes < kFrameBuffers * kFrameBufferBytes || heapBytes >= needed) return {};
  const uint32_t neededKb = (needed + 1023) / 1024;
  return std::string(kProgramName) + ": note: --heap-kb " + std::to_string(heapKb) +
         " leaves no room for the song, so the scene plays silent (it needs " + std::to_string(neededKb) +
         " KB)";
}

}  // namespace host
