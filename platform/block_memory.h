// Block move (also overlapping) and block fill of the program's run-time.
//
// Both are charged by the byte at the profile's speeds for main and video
// memory, in chunks, with an interrupt delivery point between chunks: a timer
// tick can land in the middle of a frame copy, as on the real machine.
#pragma once

#include <cstdint>

void BlockMove(void* target, const void* source, uint32_t bytes);
void BlockFill(void* target, uint8_t value, uint32_t bytes);
