// The MOD header: the variant by its tag, the song-wide counts, the order list
// and the instrument table.
#pragma once

#include <cstdint>

#include "modload/memory_stream.h"
#include "modload/mod_format.h"

inline constexpr int kInstrumentRecords = 32;
inline constexpr uint8_t kLastInstrumentRecord = kInstrumentRecords - 1;

struct Instrument {
  char name[40];        // the file's 22 characters, then zeros
  int32_t cardAddress;  // the sample's first byte in card memory
  uint16_t length;      // bytes; 0 = no sample
  uint16_t loopStart;   // bytes from the sample's start
  uint16_t loopEnd;     // bytes, at most length; 0 when the sample does not loop
  uint8_t finetune;     // number of the period table row
  uint8_t volume;       // default volume
};

extern Instrument instruments[kInstrumentRecords];
extern int32_t sampleAddresses[kInstrumentRecords];
extern uint8_t instrumentCount;  // 15 or 31
extern uint8_t channelCount;     // 4, 6, 7 or 8
extern uint8_t songLength;       // order entries played, as stored

void ReadModuleHeader(MemoryStream& stream);
void BuildInstrumentTable();

// Start values of this file's data (the program image).
void ResetModuleHeaderData();
