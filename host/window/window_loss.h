// A window destroyed by another client (xdotool windowclose, a desktop's
// "kill window"), which is not a close request: no SDL_QUIT comes, and
// Xlib's default answer to the next request on the window is to print an
// X error and end the process with status 1. Watched here so that it ends
// the run as closing the window does: the destruction's notice where it
// comes through SDL, and X errors on a vanished window or drawable caught
// rather than fatal. Only for X11; elsewhere nothing is watched.
#pragma once

#include <SDL.h>

namespace host {

// Starts watching window; once per process is enough, a second call moves
// the watch to the new window.
void WatchWindowLoss(SDL_Window* window);

// True for the event that tells of the watched window's destruction.
bool TellsOfWindowLoss(const SDL_Event& event);

// True once the watched window is known to be gone: its destruction's
// event was seen (TellsOfWindowLoss), or a request on it failed. SDL's own
// teardown of such a window waits for an answer that never comes (and puts
// Xlib's fatal handler back before the last errors arrive), so a lost
// window is left to the end of the process instead.
bool WindowLost();

}  // namespace host
