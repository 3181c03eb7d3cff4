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
  kFullscreen,    // F11, Alt+Enter
  kPause,         // Space, P
  kScreenshot,    // F12
  kLouder,        // +, = (the + key without shift), keypad +
  kSofter,        // -, keypad -
  kMute,          // M
  kEscape,        // Esc: out of full screen, or the end of the run in a window
  kQuit,          // Q
  kBack,          // Left: 5 s back
  kOn,            // Right: 5 s on
  kBackLittle,    // Shift+Left: 1 s back
  kOnLittle,      // Shift+Right: 1 s on
  kRestart,       // Home: from power-on
  kToCredits,     // End
  kFrameOn,       // .: while paused, the next frame
  kFrameBack,     // ,: while paused, the frame before
  kSlower,        // [
  kFaster,        // ]
};

// A press of the left mouse button, in the window's coordinates; count is
// 2 for the second press of a double-click.
struct MouseClick {
  int x = 0;
  int y = 0;
  int count = 1;
};

struct WindowEvents {
  bool closed = false;
  bool stale = false;           // resized or uncovered since the last draw
  bool mouseMoved = false;      // the pointer moved over the window
  uint32_t keyPresses = 0;      // the PC's keys: make and break codes, typematic repeats too
  std::vector<HostKey> hostKeys;  // in the order pressed, for the host to take
  std::vector<MouseClick> clicks;  // in the order pressed, for the host to take
  std::bitset<512> heldHostKeys;  // by scancode, until their release is swallowed too
};

// The host key that a key press means, if any. keycode and modifiers are
// SDL's (SDL_Keycode, SDL_Keymod); repeat: held down by typematic repeat,
// which only the volume, the seeks and the frame steps follow.
bool HostKeyOf(int32_t keycode, uint16_t modifiers, bool repeat, HostKey& key);

// Takes every waiting event and adds it to events.
void PollWindowEvents(WindowEvents& events);

}  // namespace host
