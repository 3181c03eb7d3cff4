// Card memory handed out from one pointer that only moves up, and the
// placement of each sample inside one 256 KB bank, with its loop repair.
#pragma once

#include <cstdint>

#include "modload/memory_stream.h"

inline constexpr int32_t kGusBankBytes = 0x40000;
inline constexpr int32_t kGusFirstSampleAddress = 16;

extern int32_t gusMemoryPointer;  // next free card address
extern int32_t gusBankBase;       // start of the current 256 KB bank

void GusUpload(uint16_t count);
void PlaceSample(MemoryStream& stream, uint8_t n);

// gusMemoryPointer 16 and gusBankBase 0, as a fresh load of the program
// leaves them.
void ResetSampleMemoryData();
