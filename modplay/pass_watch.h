// The song player's timer handler, in front of the player's as the
// presentation's frame tick hook is: after each of the player's ticks it
// notes the row that the tick started, hands it to the host's hook, and
// decides where the song ends: where a pass comes back to a row it played,
// one tick after a row that halted the song (F00), or at the tick limit.
// It reads the player's position and the settings; it changes nothing of
// the player.
#pragma once

// Puts the watch in front of the handler that INT 8 holds (the player's,
// once StartPlayback has run), with nothing seen yet.
void PassWatchInstall();
// Puts back the handler that PassWatchInstall displaced.
void PassWatchRemove();
// The song has come to its end; the watch no longer runs the player.
bool PassWatchDone();
