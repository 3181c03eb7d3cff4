// Kept apart from bios.cpp so that a program that never asks for the font
// does not need the font table linked in.
#include "platform/bios.h"
#include "platform/machine/bios_font.h"

const uint8_t* BiosGetFont8x8() { return machine::biosFont8x8; }
