#include "host/window/window_events.h"

#include <SDL.h>

#include "host/window/window_loss.h"

namespace host {

namespace {

bool IsHostKeyDown(const SDL_KeyboardEvent& key, HostKey& hostKey) {
  return HostKeyOf(key.keysym.sym, key.keysym.mod, key.repeat != 0, hostKey);
}

}  // namespace

bool HostKeyOf(int32_t keycode, uint16_t modifiers, bool repeat, HostKey& key) {
  const bool alt = (modifiers & KMOD_ALT) != 0;
  switch (keycode) {
    case SDLK_F11: key = HostKey::kFullscreen; break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      if (!alt) return false;
      key = HostKey::kFullscreen;
      break;
    case SDLK_SPACE:
    case SDLK_p: key = HostKey::kPause; break;
    case SDLK_F12:
    case SDLK_PRINTSCREEN: key = HostKey::kScreenshot; break;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: key = HostKey::kLouder; return true;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: key = HostKey::kSofter; return true;
    case SDLK_m: key = HostKey::kMute; break;
    case SDLK_ESCAPE:
    case SDLK_q: key = HostKey::kQuit; break;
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
        const size_t scancode = static_cast<size_t>(event.key.keysym.scancode) % events.heldHostKeys.size();
        HostKey key;
        if (IsHostKeyDown(event.key, key)) {
          events.hostKeys.push_back(key);
          events.heldHostKeys.set(scancode);
        } else if (!events.heldHostKeys.test(scancode)) {
          // Each one interrupts on the PC, as the keyboard controller would.
          ++events.keyPresses;
        }
        break;
      }
      case SDL_KEYUP: {
        const size_t scancode = static_cast<size_t>(event.key.keysym.scancode) % events.heldHostKeys.size();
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
  if (WindowLost()) events.closed = true;
}

}  // namespace host
