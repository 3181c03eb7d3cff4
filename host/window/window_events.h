// The window's events as the host needs them: closed, in need of a redraw,
// and the keys pressed.
#pragma once

#include <cstdint>

namespace host {

struct WindowEvents {
  bool closed = false;
  bool stale = false;         // resized or uncovered since the last draw
  uint32_t keyPresses = 0;    // make and break codes, typematic repeats too
};

// Takes every waiting event and adds it to events.
void PollWindowEvents(WindowEvents& events);

}  // namespace host
