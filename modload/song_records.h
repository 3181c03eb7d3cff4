// The loaded song's records that the sound driver reads as well as the
// loader: the instrument table with each sample's card address, the table of
// sample addresses, and the staging buffer that every sample passes through
// on its way to the card. The loader fills them (module_header.cpp builds the
// instrument table and puts it back at its start values, loader.cpp owns the
// staging buffer); they are stored here, apart from the loader's code, so
// that the driver's sample placement links below the loader.
#pragma once

#include <cstdint>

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

// The header, one raw pattern or one sample block at a time.
inline constexpr uint32_t kLoadBufferBytes = 4096;
extern uint8_t loadBuffer[kLoadBufferBytes];
