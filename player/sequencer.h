// One tick of the song: rows, orders, jumps and breaks.
#pragma once

void PlayerTick();
