// The effects that act once per row, decoded on the row's first tick.
#pragma once

void ProcessRowEffects();

