// The host's side of a block move between non-overlapping blocks.
#pragma once

#include <cstdint>

namespace machine {

// Leaves target holding the bytes of source, as memcpy would, but writes only
// the 64-byte lines of target whose bytes differ. The scene's frame copies
// find nine lines in ten already equal (the sprites move a little between
// frames, the background not at all): a line only read stays clean in the
// cache and costs no write back, which makes these copies faster than memcpy,
// the largest part of a headless run. Where the processor lacks AVX2 it is
// memcpy.
void CopyChangedLines(uint8_t* target, const uint8_t* source, uint32_t bytes);

}  // namespace machine
