// The Amiga period of each note at each finetune: the player's pitch source,
// and the loader's key for turning a stored period into a note number.
#pragma once

#include <cstdint>

inline constexpr int kFinetunes = 16;
inline constexpr int kPeriodNotes = 48;

// Row f serves finetune f; note n (1..48) is at periodTable[f][n - 1].
extern const uint16_t periodTable[kFinetunes][kPeriodNotes];
