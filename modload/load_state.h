// What one load shares among its parts: the staging buffer that the header,
// the pattern rows and the sample blocks pass through (stored with the
// records that the driver reads), and the outcome code. The loader owns both;
// the parts read and set them through this header only.
#pragma once

#include <cstdint>

#include "modload/song_records.h"  // loadBuffer

inline constexpr uint16_t kLoadErrorNone = 0;
inline constexpr uint16_t kLoadErrorTooManyChannels = 1;
inline constexpr uint16_t kLoadErrorBadOrder = 2;
inline constexpr uint16_t kLoadErrorNoPatternMemory = 3;

extern uint16_t loadError;
