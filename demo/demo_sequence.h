// The presentation: the whole running order from the keyboard mask to the exit.
#pragma once

#include <cstdint>

#include "demo/screen.h"

inline constexpr uint8_t kExitHeapOverflow = 203;
inline constexpr uint8_t kExitCreditsWriteFailed = 101;

extern Palette targetPalette;      // the first picture's colours
extern uint8_t* workBuffer;        // the frame being composed (heap)
extern uint8_t* backgroundBuffer;  // the scene's fixed background (heap)
extern int16_t firstSpriteX;
extern int16_t secondSpriteX;
extern uint8_t savedPicMask;

void Main();

// Start values of this file's data (the program image).
void ResetDemoSequenceData();
