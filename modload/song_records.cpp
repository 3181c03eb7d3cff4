/*
 * Plain storage, zeroed at program start; instrument numbers index it from 1.
 */
#include "modload/song_records.h"

Instrument instruments[kInstrumentRecords];
int32_t sampleAddresses[kInstrumentRecords];
uint8_t loadBuffer[kLoadBufferBytes];
