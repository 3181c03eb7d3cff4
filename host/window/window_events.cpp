#include "host/window/window_events.h"

#include <SDL.h>

namespace host {

void PollWindowEvents(WindowEvents& events) {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_QUIT:
        events.closed = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          events.stale = true;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // Each one interrupts on the PC, as the keyboard controller would.
        ++events.keyPresses;
        break;
      default:
        break;
    }
  }
}

}  // namespace host
