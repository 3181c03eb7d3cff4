// The presentation: the whole running order from the keyboard mask to the exit.
#pragma once

#include <cstdint>

#include "demo/screen.h"

inline constexpr uint8_t kExitHeapOverflow = 203;
inline constexpr uint8_t kExitCreditsWriteFailed = 101;

// The scene ends with the first frame after this many player ticks in which
// the song's current row is kSceneEndRow or more (a host tells a person
// whose own song never gets there).
inline constexpr uint16_t kSceneEndsAfter = 1500;
inline constexpr uint8_t kSceneEndRow = 62;

// The scene's clock, in player ticks: the stages, named for what the sprites
// do in them (a host marks where each begins). Before kDriftLeftStart sprite
// A stands and bobs.
inline constexpr uint16_t kDriftLeftStart = 200;     // both drift off to the left
inline constexpr uint16_t kCrossBehindStart = 450;   // A crosses to the right behind the picture
inline constexpr uint16_t kReturnBehindStart = 700;  // both come back behind it
inline constexpr uint16_t kStandStillStart = 900;    // both stand in front of it
inline constexpr uint16_t kStandStillEnd = 2000;
inline constexpr uint16_t kThirdSpriteAfter = 1250;  // the third sprite over them

extern Palette targetPalette;      // the first picture's colours
extern uint8_t* workBuffer;        // the frame being composed (heap)
extern uint8_t* backgroundBuffer;  // the scene's fixed background (heap)
extern int16_t firstSpriteX;
extern int16_t secondSpriteX;
extern uint8_t savedPicMask;

void Main();

// The scene's pieces, in the order one frame runs them. RunSceneLoop runs
// frames until the scene's end; RunSceneFrame is one frame (take the ticks,
// the flashes, the stages, show it, clear the work buffer); ComposeSceneStages
// moves and draws the sprites of every stage whose window holds totalTicks.
void RunSceneLoop();
void RunSceneFrame();
void ComposeSceneStages();

// A black target palette, no frame buffers, both sprites at x 0 and no PIC
// mask saved, as a fresh load of the program leaves them.
void ResetDemoSequenceData();
