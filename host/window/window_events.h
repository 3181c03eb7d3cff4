// The window's events as the host needs them: closed, in need of a redraw,
// the host's own keys, and the other keys, which go on to the emulated PC.
// A host key is the host's in both directions: neither its press nor its
// release reaches the PC, so that its keyboard never sees half a key.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

namespace host {

enum class HostKey {
  kFullscreen,  // F11, Alt+Enter
  kPause,       // Space, P
  kScreenshot,  // F12
  kLouder,      // +, = (the + key without shift), keypad +
  kSofter,      // -, keypad -
  kMute,        // M
  kQuit,        // Esc, Q
};

struct WindowEvents {
  bool closed = false;
  bool stale = false;           // resized or uncovered since the last draw
  uint32_t keyPresses = 0;      // the PC's keys: make and break codes, typematic repeats too
  std::vector<HostKey> hostKeys;  // in the order pressed, for the host to take
  std::bitset<512> heldHostKeys;  // by scancode, until their release is swallowed too
};

// The host key that a key press means, if any. keycode and modifiers are
// SDL's (SDL_Keycode, SDL_Keymod); repeat: held down by typematic repeat,
// which only the volume keys follow.
bool HostKeyOf(int32_t keycode, uint16_t modifiers, bool repeat, HostKey& key);

// Takes every waiting event and adds it to events.
void PollWindowEvents(WindowEvents& events);

}  // namespace host
