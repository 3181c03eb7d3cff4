// Loading the program afresh: every module's initialised data back at its
// start values and the picture blocks pristine, as DOS loading the executable
// would leave them. The runner calls it before each run.
#pragma once

#include <cstdint>

// The song the loaded program carries and Main hands to the loader: the
// built-in song blob, or the one a run put in its place.
extern const uint8_t* programSong;
extern uint16_t programSongSize;

void LoadProgramImage();

// The song that the following loads of the image carry in place of the
// built-in one, as if the program had been built with it; nullptr puts the
// built-in song back. The bytes must outlive those runs.
void ReplaceProgramSong(const uint8_t* song, uint16_t size);
