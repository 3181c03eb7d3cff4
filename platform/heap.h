// Heap blocks of the program's run-time (GetMem / FreeMem / MaxAvail), taken
// from the machine's fixed heap capacity.
#pragma once

#include <cstdint>

// True when a block of that many bytes can be had now.
bool HeapCanAllocate(uint32_t bytes);
// A block of that many bytes, or nullptr when the heap cannot supply it.
void* HeapAllocate(uint32_t bytes);
// Gives back a block taken by HeapAllocate with the same size.
void HeapFree(void* block, uint32_t bytes);
