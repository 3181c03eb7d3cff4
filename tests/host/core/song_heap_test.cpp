#include "host/core/song_heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "assets/embedded_assets.h"
#include "host/core/runner.h"
#include "host/memory/memory_host.h"
#include "modload/loader.h"
#include "modload/mod_format.h"

namespace host {
namespace {

// The sum agrees with the loader to the byte: one byte less and the loader
// runs short, the song is left out and the scene is silent; the run still
// ends normally with its credits.
TEST(SongHeapTest, TheNeededHeapIsExactlyWhatTheLoaderTakes) {
  const uint32_t needed = HeapBytesForSong(songBlob, songBlobSize);
  for (const uint32_t heapBytes : {needed, needed - 1}) {
    SCOPED_TRACE(heapBytes);
    machine::MachineConfig config;
    config.startTime = {12, 0, 0, 0};
    config.heapBytes = heapBytes;
    MemoryHost host;
    EXPECT_EQ(RunPresentation(config, host).exitCode, 0);
    const bool shortOfHeap = heapBytes < needed;
    EXPECT_EQ(loadError, shortOfHeap ? kLoadErrorNoPatternMemory : kLoadErrorNone);
    bool audible = false;
    for (int16_t sample : host.Audio()) audible = audible || sample != 0;
    EXPECT_EQ(audible, !shortOfHeap);
    EXPECT_TRUE(host.Stdout().ends_with("\r\n"));
  }
}

TEST(SongHeapTest, TheNoteComesOnlyBetweenTheFrameBuffersAndTheSong) {
  const uint32_t neededKb = (HeapBytesForSong(songBlob, songBlobSize) + 1023) / 1024;
  EXPECT_EQ(HeapShortageNote(512), "");
  EXPECT_EQ(HeapShortageNote(neededKb), "");
  EXPECT_EQ(HeapShortageNote(64), "");  // the run ends for want of a frame buffer, and says so itself
  const std::string note = HeapShortageNote(neededKb - 1);
  EXPECT_TRUE(note.starts_with("sammalkuu: note: --heap-kb " + std::to_string(neededKb - 1) + " ")) << note;
  EXPECT_NE(note.find("silent"), std::string::npos);
  EXPECT_NE(note.find(std::to_string(neededKb) + " KB"), std::string::npos);
  EXPECT_EQ(note.find('\n'), std::string::npos);
  EXPECT_NE(HeapShortageNote(125), "");  // 128000 bytes: both frame buffers and nothing more
}

// Songs the loader sees otherwise: the untagged 15-instrument layout reads
// its order list elsewhere, and a bad entry or a tag of more than 8 channels
// stops the load before any block.
TEST(SongHeapTest, OrderListsOfBothLayoutsAndRefusedOnes) {
  constexpr uint32_t kBuffers = 128000;
  std::vector<uint8_t> tagged(kModHeaderBytes, 0);
  std::memcpy(&tagged[kModTagOffset], "M.K.", 4);
  tagged[kModOrderListOffset31 + 127] = 9;  // beyond the song length, still counted
  EXPECT_EQ(HeapBytesForSong(tagged.data(), static_cast<uint32_t>(tagged.size())), kBuffers + 10 * 3072);

  std::vector<uint8_t> untagged(kModHeaderBytes15, 0);
  untagged[kModOrderListOffset15 + 3] = 2;
  EXPECT_EQ(HeapBytesForSong(untagged.data(), static_cast<uint32_t>(untagged.size())), kBuffers + 3 * 3072);

  std::vector<uint8_t> nine = tagged;
  std::memcpy(&nine[kModTagOffset], "9CHN", 4);
  EXPECT_EQ(HeapBytesForSong(nine.data(), static_cast<uint32_t>(nine.size())), kBuffers);

  tagged[kModOrderListOffset31] = 128;
  EXPECT_EQ(HeapBytesForSong(tagged.data(), static_cast<uint32_t>(tagged.size())), kBuffers);
}

}  // namespace
}  // namespace host
