// A reader over one block of memory, read front to back like a file.
#pragma once

#include <cstdint>

struct MemoryStream {
  const uint8_t* base;  // first byte of the blob; never copied, owned or freed
  uint16_t size;        // bytes in the blob
  bool atEnd;           // a read or seek once went past size
  uint16_t position;    // next byte to read, always 0..size
};

void StreamOpen(MemoryStream& stream, const uint8_t* blob, uint16_t size);
void StreamRead(MemoryStream& stream, void* destination, uint16_t count);
void StreamSeek(MemoryStream& stream, uint16_t newPosition);
