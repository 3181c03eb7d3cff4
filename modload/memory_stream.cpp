// The song lies in the program image; the loader still reads it like a file,
// front to back in portions, so that no step can read past its end.
#include "modload/memory_stream.h"

#include <cstring>

void StreamOpen(MemoryStream& stream, const uint8_t* blob, uint16_t size) {
  stream.base = blob;
  stream.size = size;
  stream.atEnd = false;
  stream.position = 0;
}

void StreamRead(MemoryStream& stream, void* destination, uint16_t count) {
  const uint16_t remaining = static_cast<uint16_t>(stream.size - stream.position);
  const uint16_t copied = count < remaining ? count : remaining;
  if (copied > 0) std::memcpy(destination, stream.base + stream.position, copied);
  // What a read past the end leaves behind the copied bytes is ours to choose:
  // zeros, so that a song cut short loads the same way whatever the staging
  // buffer held before (silence instead of the last chunk's bytes again).
  if (copied < count) {
    std::memset(static_cast<uint8_t*>(destination) + copied, 0, count - copied);
  }
  // Taken in 32 bits: a position near 65535 plus a large count is past the
  // end, never a wrap back to the blob's start.
  const uint32_t sum = uint32_t{stream.position} + count;
  if (sum > stream.size) {
    stream.atEnd = true;
    stream.position = stream.size;
  } else {
    stream.position = static_cast<uint16_t>(sum);
  }
}

void StreamSeek(MemoryStream& stream, uint16_t newPosition) {
  stream.position = newPosition;
  if (stream.position > stream.size) {
    stream.atEnd = true;
    stream.position = stream.size;
  }
}
