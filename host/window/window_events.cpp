/*
 * Drains SDL's event queue into a WindowEvents that the caller keeps between polls. A key press is
 * either mapped to a host key and queued, or counted for the PC; a host key's scancode is
 * remembered so that its release is swallowed too. Flags are only set here and the lists and the
 * count only grow, so the caller clears what it has taken, but must leave heldHostKeys alone.
 */
#include "host/window/window_events.h"

#include <SDL.h>

#include "host/window/window_loss.h"

namespace host {

namespace {

bool IsHostKeyDown(const SDL_KeyboardEvent& key, HostKey& hostKey) {
  return HostKeyOf(key.keysym.sym, key.keysym.mod, key.repeat != 0, hostKey);
}

}  // namespace

// key may be written even when the result is false, as for a repeated F11, so callers must go by
// the result.
bool HostKeyOf(int32_t keycode, uint16_t modifiers, bool repeat, HostKey& key) {
  const bool alt = (modifiers & KMOD_ALT) != 0;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  switch (keycode) {
    case SDLK_F11: key = HostKey::kFullscreen; break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      // Plain Enter belongs to the PC.
      if (!alt) return false;
      key = HostKey::kFullscreen;
      break;
    case SDLK_SPACE:
    case SDLK_p: key = HostKey::kPause; break;
    case SDLK_F12:
    case SDLK_PRINTSCREEN: key = HostKey::kScreenshot; break;
    case SDLK_m: key = HostKey::kMute; break;
    case SDLK_ESCAPE: key = HostKey::kEscape; break;
    case SDLK_q: key = HostKey::kQuit; break;
    case SDLK_HOME: key = HostKey::kRestart; break;
    case SDLK_END: key = HostKey::kToCredits; break;
    case SDLK_LEFTBRACKET: key = HostKey::kSlower; break;
    case SDLK_RIGHTBRACKET: key = HostKey::kFaster; break;
    // Held down, these go on: the level, the seeks and the steps.
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: key = HostKey::kLouder; return true;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: key = HostKey::kSofter; return true;
    case SDLK_LEFT: key = shift ? HostKey::kBackLittle : HostKey::kBack; return true;
    case SDLK_RIGHT: key = shift ? HostKey::kOnLittle : HostKey::kOn; return true;
    case SDLK_PERIOD: key = HostKey::kFrameOn; return true;
    case SDLK_COMMA: key = HostKey::kFrameBack; return true;
    default: return false;
  }
  // A held toggle would flip on and off with the typematic rate.
  return !repeat;
}

void PollWindowEvents(WindowEvents& events) {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_QUIT:
        events.closed = true;
        break;
      case SDL_SYSWMEVENT:
        if (TellsOfWindowLoss(event)) events.closed = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          events.stale = true;
        }
        break;
      case SDL_KEYDOWN: {
        // The remainder keeps the index inside the bitset, whose test and set throw beyond its
        // end.
        const size_t scancode = static_cast<size_t>(event.key.keysym.scancode) % events.heldHostKeys.size();
        HostKey key;
        // A repeat of F11 gives false here, but its bit is set since the first press, so the test
        // below keeps it from the PC.
        if (IsHostKeyDown(event.key, key)) {
          events.hostKeys.push_back(key);
          events.heldHostKeys.set(scancode);
        } else if (!events.heldHostKeys.test(scancode)) {
          // Each one interrupts on the PC, as the keyboard controller would.
          ++events.keyPresses;
        }
        break;
      }
      case SDL_MOUSEMOTION:
        events.mouseMoved = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT) {
          events.clicks.push_back({event.button.x, event.button.y, event.button.clicks});
        }
        break;
      case SDL_KEYUP: {
        const size_t scancode = static_cast<size_t>(event.key.keysym.scancode) % events.heldHostKeys.size();
        // What the press was decides, not the modifiers now: after Alt+Enter, Alt may be up before
        // Enter, whose release is still swallowed.
        if (events.heldHostKeys.test(scancode)) {
          events.heldHostKeys.reset(scancode);
        } else {
          ++events.keyPresses;
        }
        break;
      }
      default:
        break;
    }
  }
  // Asked on every poll, even when no event was waiting.
  if (WindowLost()) events.closed = true;
}

}  // namespace host
