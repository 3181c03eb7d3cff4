// The player on the PC's timer interrupt: start, the handler, stop.
#pragma once

void StartPlayback();
void StopPlayback();
void PlayerTimerHandler();
