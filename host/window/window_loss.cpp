#include "host/window/window_loss.h"

#include <SDL_syswm.h>
#ifdef SAMMALKUU_HAVE_X11
#include <X11/Xlib.h>
#endif

#include <atomic>

namespace host {

#ifdef SAMMALKUU_HAVE_X11

namespace {

std::atomic<unsigned long> watchedWindow = 0;
std::atomic<bool> lost = false;
XErrorHandler previousHandler = nullptr;

// Xlib calls this for every failed request; SDL's own checks put their
// handlers in front of it for as long as they need them.
int OnXError(Display* display, XErrorEvent* error) {
  const unsigned long window = watchedWindow.load();
  if (window != 0 && error->resourceid == window) {
    lost.store(true);
    return 0;
  }
  return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

}  // namespace

void WatchWindowLoss(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  watchedWindow.store(info.info.x11.window);
  if (previousHandler == nullptr) {
    previousHandler = XSetErrorHandler(OnXError);
    if (previousHandler == OnXError) previousHandler = nullptr;
  }
  // The destruction comes only as the window system's own event.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool TellsOfWindowLoss(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11) {
    return false;
  }
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type != DestroyNotify || x.xdestroywindow.window != watchedWindow.load()) return false;
  lost.store(true);
  return true;
}

bool WindowLost() { return lost.load(); }

#else

void WatchWindowLoss(SDL_Window*) {}
bool TellsOfWindowLoss(const SDL_Event&) { return false; }
bool WindowLost() { return false; }

#endif

}  // namespace host
