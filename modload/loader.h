// Loading a MOD song from memory into the player's tables and the card's
// memory, and giving it all back.
#pragma once

#include <cstdint>

inline constexpr uint16_t kLoadErrorNone = 0;
inline constexpr uint16_t kLoadErrorTooManyChannels = 1;
inline constexpr uint16_t kLoadErrorBadOrder = 2;
inline constexpr uint16_t kLoadErrorNoPatternMemory = 3;

inline constexpr uint32_t kLoadBufferBytes = 4096;

extern uint16_t loadError;
extern uint8_t loadBuffer[kLoadBufferBytes];

void LoadModule(const uint8_t* song, uint16_t size);
void UnloadModule();

// Start values of this file's data (the program image).
void ResetLoaderData();
