// What the heap must hold for the presentation to play its song. Main takes
// its two frame buffers first; the loader then takes one block per pattern,
// and where one does not fit it gives up on the whole song, so the scene
// plays silent. The heap is not fragmented, so the sum is exact.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// The heap bytes with which the song's every pattern block fits; a song
// whose order list the loader refuses needs no pattern blocks.
uint32_t HeapBytesForSong(const uint8_t* song, uint32_t sizeBytes);

// One line for stderr when a heap of heapKb leaves out the song (the
// built-in one unless given) but still lets the presentation run; empty
// otherwise.
std::string HeapShortageNote(uint32_t heapKb);
std::string HeapShortageNote(uint32_t heapKb, const uint8_t* song, uint32_t sizeBytes);

}  // namespace host
