// Loading a MOD song from memory into the player's tables and the card's
// memory, and giving it all back.
#pragma once

#include <cstdint>

#include "modload/load_state.h"

void LoadModule(const uint8_t* song, uint16_t size);
void UnloadModule();

// loadError 0 and a zeroed staging buffer, as a fresh load of the program
// leaves them (demo/program_image.h).
void ResetLoaderData();
