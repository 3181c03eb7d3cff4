// The MOD header: the variant by its tag, the song-wide counts, the order list
// and the instrument table.
#pragma once

#include <cstdint>

#include "modload/memory_stream.h"
#include "modload/mod_format.h"
#include "modload/song_records.h"  // Instrument, instruments, sampleAddresses

extern uint8_t instrumentCount;  // 15 or 31
extern uint8_t channelCount;     // 4, 6, 7 or 8
extern uint8_t songLength;       // order entries played, as stored

void ReadModuleHeader(MemoryStream& stream);
void BuildInstrumentTable();

// The instrument table, the sample addresses and the song-wide counts all 0,
// as a fresh load of the program leaves them.
void ResetModuleHeaderData();
