// SDL's last error as a reason for a one-line message.
#pragma once

#include <SDL.h>

#include <string>

namespace host {

inline std::string SdlReason() {
  const char* reason = SDL_GetError();
  return reason != nullptr && *reason != '\0' ? reason : "no reason given";
}

}  // namespace host
