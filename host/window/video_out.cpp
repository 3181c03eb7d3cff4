#include "host/window/video_out.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "host/core/letterbox.h"
#include "host/window/sdl_reason.h"
#include "platform/machine/vga_dac.h"

namespace host {

namespace {

// The VGA monitor shows both of its pictures on a 4:3 screen.
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;
constexpr int kWindowWidth = 960;
constexpr int kWindowHeight = 720;
constexpr int kMinWindowWidth = 320;
constexpr int kMinWindowHeight = 240;

uint32_t Argb(const uint8_t* rgb) {
  uint32_t argb = 0xFF000000u;
  for (int i = 0; i < 3; ++i) {
    argb |= uint32_t{machine::WidenDacComponent(rgb[i])} << (16 - 8 * i);
  }
  return argb;
}

// SDL falls back on drivers that draw nowhere when no display answers; a
// window there would be a run that nobody sees. Those count only when the
// user asks for them by name (SDL_VIDEODRIVER).
bool InitDisplay(std::string& reason) {
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (chosen != nullptr && *chosen != '\0') {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    reason = SdlReason();
    return false;
  }
  // Without a runtime directory a Wayland client library complains on
  // stderr before it fails; there is no compositor to find anyway.
  const bool waylandPossible = std::getenv("WAYLAND_DISPLAY") != nullptr || std::getenv("XDG_RUNTIME_DIR") != nullptr;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string_view name = SDL_GetVideoDriver(i);
    if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
    if (name == "wayland" && !waylandPossible) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, std::string(name).c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    // The first driver's reason is the telling one (X before the console).
    if (reason.empty()) reason = SdlReason();
  }
  if (std::getenv("DISPLAY") == nullptr) reason = "DISPLAY is not set";
  return false;
}

}  // namespace

bool VideoOut::Open(bool fullscreen, std::string& error) {
  const auto fail = [&](std::string_view what) {
    error = std::string(what) + " (" + SdlReason() + "); use --headless to run without a window";
    return false;
  };
  if (std::string reason; !InitDisplay(reason)) {
    error = "cannot open a window: no display found (" + reason + "); use --headless to run without a window";
    return false;
  }

  int width = kWindowWidth;
  int height = kWindowHeight;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    // A smaller screen gets the largest 4:3 window that fits it.
    width = std::min(width, usable.w * 9 / 10);
    height = std::min(height, usable.h * 9 / 10);
    width = std::max(kMinWindowWidth, std::min(width, height * kAspectWidth / kAspectHeight));
    height = std::max(kMinWindowHeight, width * kAspectHeight / kAspectWidth);
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("sammalkuu", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (window_ == nullptr) return fail("cannot open a window");
  SDL_SetWindowMinimumSize(window_, kMinWindowWidth, kMinWindowHeight);

  // Pacing is ours: a renderer waiting for the monitor's retrace would hold
  // the machine at the monitor's rate instead of the VGA's 70 Hz.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) return fail("cannot draw in the window");
  if (!FitTexture(machine::kFrameWidth, machine::kFrameHeight)) return fail("cannot draw in the window");
  if (fullscreen) SDL_ShowCursor(SDL_DISABLE);

  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  return true;
}

bool VideoOut::FitTexture(int width, int height) {
  if (texture_ != nullptr && width == textureWidth_ && height == textureHeight_) return true;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
  textureWidth_ = texture_ != nullptr ? width : 0;
  textureHeight_ = texture_ != nullptr ? height : 0;
  if (texture_ == nullptr) return false;
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  argb_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  return true;
}

void VideoOut::Close() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

void VideoOut::Present(const FramePixels& pixels, const FramePalette& palette, bool stale) {
  // Most retraces show what the last one showed (a still title, a fade at
  // rest); drawing it again would only keep the display busy.
  if (!stale && shownAny_ && pixels == shownPixels_ && palette == shownPalette_) return;
  if (!FitTexture(pixels.width, pixels.height)) return;
  shownAny_ = true;
  shownPixels_ = pixels;
  shownPalette_ = palette;
  std::array<uint32_t, 256> colours;
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = Argb(&palette[3 * i]);
  for (size_t i = 0; i < argb_.size(); ++i) argb_[i] = colours[pixels.indices[i]];
  SDL_UpdateTexture(texture_, nullptr, argb_.data(), pixels.width * static_cast<int>(sizeof(uint32_t)));

  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const PictureRect picture = Letterbox(outputWidth, outputHeight);
  const SDL_Rect target{picture.x, picture.y, picture.width, picture.height};
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

}  // namespace host
