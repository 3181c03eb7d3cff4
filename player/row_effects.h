// The effects that act once per row, decoded on the row's first tick.
#pragma once

#include <cstdint>

// Fxx: a parameter up to kMaxSpeed sets the speed (ticks per row), a larger
// one the tempo, which is kMinTempo at the least.
inline constexpr uint8_t kMaxSpeed = 32;
inline constexpr uint8_t kMinTempo = 50;

void ProcessRowEffects();

