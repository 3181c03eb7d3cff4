#include "host/window/video_out.h"

#include <SDL.h>
#include <SDL_syswm.h>
#ifdef SAMMALKUU_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "host/core/scanline_profile.h"
#include "host/window/sdl_reason.h"
#include "host/window/window_loss.h"
#include "platform/machine/vga_dac.h"

namespace host {

namespace {

constexpr int kBaseWindowWidth = 320;
constexpr int kBaseWindowHeight = 240;
constexpr int kOverlayInset = 8;         // screen pixels from the picture's corner
constexpr int kOverlayLinesPerDot = 360;  // one overlay dot per this many picture lines, at least 1

uint32_t Argb(const uint8_t* rgb) {
  uint32_t argb = 0xFF000000u;
  for (int i = 0; i < 3; ++i) argb |= uint32_t{machine::WidenDacComponent(rgb[i])} << (16 - 8 * i);
  return argb;
}

// SDL falls back on drivers that draw nowhere when no display answers; a
// window there would be a run that nobody sees. Those count only when the
// user asks for them by name (SDL_VIDEODRIVER); an empty name is no name.
bool InitDisplay(std::string& reason) {
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (chosen != nullptr && *chosen != '\0') {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    reason = SdlReason();
    return false;
  }
  // SDL reads the variable before its hint: an empty one would hide the
  // driver chosen below and let SDL try every driver, the blind ones too.
  if (chosen != nullptr) unsetenv("SDL_VIDEODRIVER");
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
  // SDL says only that a driver is "not available"; the display that could
  // not be reached is what the person can check.
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool xSet = x != nullptr && *x != '\0';
  const bool waylandSet = wayland != nullptr && *wayland != '\0';
  if (xSet) {
    reason = "cannot reach the X display '" + std::string(x) + "' that DISPLAY names";
    if (waylandSet) reason += ", nor the Wayland display '" + std::string(wayland) + "'";
  } else if (waylandSet) {
    reason = "cannot reach the Wayland display '" + std::string(wayland) +
             "' that WAYLAND_DISPLAY names, and DISPLAY is not set";
  } else {
    reason = "DISPLAY is not set";
  }
  return false;
}

// OpenGL that draws on the CPU (Mesa's llvmpipe, on a virtual display or a
// machine without a graphics driver) spreads each present over a thread per
// core and costs several times what SDL's own software renderer does for
// the same picture.
bool DrawsOnTheCpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::string_view(info.name).substr(0, 6) != "opengl") return false;
  using GetString = const unsigned char* (*)(unsigned int);
  constexpr unsigned int kGlRenderer = 0x1F01;
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
  if (name == nullptr) return false;
  const std::string_view rendererName(reinterpret_cast<const char*>(name));
  for (std::string_view software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"}) {
    if (rendererName.find(software) != std::string_view::npos) return true;
  }
  return false;
}

// Desktop full screen is a request to the window manager; with none
// running (a bare X server, a kiosk), nobody grants it, SDL draws for the
// screen's size all the same, and the window shows the top left of that.
// The EWMH way to know: a manager names its own window on the root window.
bool WindowManagerRunning(SDL_Window* window) {
#ifdef SAMMALKUU_HAVE_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                        &format, &items, &after, &data) == Success &&
                     type == XA_WINDOW && items == 1;
  if (data != nullptr) XFree(data);
  return found;
#else
  (void)window;
  return true;
#endif
}

}  // namespace

void HeldFrame::Take(const machine::VgaFrame& frame) {
  time = frame.time;
  width = frame.width;
  height = frame.height;
  pixels.assign(frame.pixels, frame.pixels + static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
  std::copy_n(frame.palette, kPaletteBytes, palette.begin());
}

bool HeldFrame::SamePicture(const HeldFrame& other) const {
  return width == other.width && height == other.height && palette == other.palette && pixels == other.pixels;
}

bool VideoOut::Open(bool fullscreen, const WindowSettings& settings, std::string& error) {
  settings_ = settings;
  const auto fail = [&](std::string_view what) {
    error = std::string(what) + " (" + SdlReason() + "); use --headless to run without a window";
    return false;
  };
  if (std::string reason; !InitDisplay(reason)) {
    error = "cannot open a window: no display found (" + reason + "); use --headless to run without a window";
    return false;
  }

  int scale = settings.windowScale;
  if (scale == 0) {
    SDL_DisplayMode desktop;
    scale = SDL_GetDesktopDisplayMode(0, &desktop) == 0 ? DefaultWindowScale(desktop.w, desktop.h) : 3;
  }
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  window_ = SDL_CreateWindow("sammalkuu", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kBaseWindowWidth * scale,
                             kBaseWindowHeight * scale, flags);
  if (window_ == nullptr) return fail("cannot open a window");
  SDL_SetWindowMinimumSize(window_, kBaseWindowWidth, kBaseWindowHeight);

  const char* chosenRenderer = std::getenv("SDL_RENDER_DRIVER");
  const bool rendererChosen = chosenRenderer != nullptr && *chosenRenderer != '\0';
  // SDL's software renderer draws into the window's surface, which SDL
  // otherwise shows through one more OpenGL texture: on llvmpipe that alone
  // costs half a core. (SDL_FRAMEBUFFER_ACCELERATION, where set, still wins.)
  if (rendererChosen && std::string_view(chosenRenderer) == "software") {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  // Left to choose, SDL tries OpenGL first; where that is Mesa's llvmpipe it
  // is given up at once (DrawsOnTheCpu), but the driver's threads, one
  // rasterizer and one compute worker per core, would stay for the whole
  // run. Mesa reads their number when SDL loads it, just below; none are
  // needed to learn the renderer's name. A person's own setting stands.
  if (!rendererChosen) setenv("LP_NUM_THREADS", "0", 0);
  // On the display's refresh where there is one: the host then shows, at
  // each refresh, the frame due by then, and skips one now and then.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC |
                                                  SDL_RENDERER_TARGETTEXTURE);
  if (renderer_ != nullptr && !rendererChosen && DrawsOnTheCpu(renderer_)) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    // The window's own surface, not one more GL texture behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) return fail("cannot draw in the window");
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    if ((info.flags & SDL_RENDERER_TARGETTEXTURE) == 0 && settings_.scaling == Scaling::kSharp) {
      // Without a picture to draw into, the whole multiples cannot be made
      // first: smooth is the nearest look.
      settings_.scaling = Scaling::kSmooth;
    }
  }
  // Only now: SDL makes the window anew when a renderer of another kind
  // replaces the first, and the first one's end is no loss.
  WatchWindowLoss(window_);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  if (fullscreen) ToggleFullscreen();
  return true;
}

void VideoOut::Close() {
  const bool lost = WindowLost();  // nothing of it to free
  for (SDL_Texture** texture : {&source_, &stage_, &scanlines_, &overlay_, &timeBarTexture_}) {
    if (*texture != nullptr && !lost) SDL_DestroyTexture(*texture);
    *texture = nullptr;
  }
  if (renderer_ != nullptr && !lost) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr && !lost) SDL_DestroyWindow(window_);
  renderer_ = nullptr;
  window_ = nullptr;
}

void VideoOut::ShowPointer(bool shown) {
  if (shown == pointerShown_) return;
  pointerShown_ = shown;
  SDL_ShowCursor(!fullscreen_ || shown ? SDL_ENABLE : SDL_DISABLE);
}

void VideoOut::ToggleFullscreen() {
  fullscreen_ = !fullscreen_;
  SDL_ShowCursor(!fullscreen_ || pointerShown_ ? SDL_ENABLE : SDL_DISABLE);
  if (fullscreen_ && !WindowManagerRunning(window_)) {
    // Without a manager the window is ours to place: borderless, over the
    // whole screen it is on, and back again.
    SDL_Rect screen;
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &screen) == 0) {
      SDL_GetWindowPosition(window_, &windowedBounds_.x, &windowedBounds_.y);
      SDL_GetWindowSize(window_, &windowedBounds_.w, &windowedBounds_.h);
      SDL_SetWindowBordered(window_, SDL_FALSE);
      SDL_SetWindowPosition(window_, screen.x, screen.y);
      SDL_SetWindowSize(window_, screen.w, screen.h);
      placedFullscreen_ = true;
      return;
    }
  }
  if (!fullscreen_ && placedFullscreen_) {
    SDL_SetWindowSize(window_, windowedBounds_.w, windowedBounds_.h);
    SDL_SetWindowPosition(window_, windowedBounds_.x, windowedBounds_.y);
    SDL_SetWindowBordered(window_, SDL_TRUE);
    placedFullscreen_ = false;
    return;
  }
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void VideoOut::SetOverlay(const std::string& text) {
  if (text == overlayText_) return;
  overlayText_ = text;
  overlayChanged_ = true;
  if (overlay_ != nullptr) SDL_DestroyTexture(overlay_);
  overlay_ = nullptr;
  if (text.empty()) return;
  const OverlayPicture picture = DrawOverlayText(text);
  overlay_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, picture.width,
                               picture.height);
  if (overlay_ == nullptr) return;
  SDL_UpdateTexture(overlay_, nullptr, picture.argb.data(), picture.width * static_cast<int>(sizeof(uint32_t)));
  SDL_SetTextureBlendMode(overlay_, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(overlay_, SDL_ScaleModeNearest);
  overlayWidth_ = picture.width;
  overlayHeight_ = picture.height;
}

void VideoOut::SetTimeBar(const std::optional<TimeBarView>& view) {
  if (!view) {
    if (timeBar_) overlayChanged_ = true;
    timeBar_.reset();
    return;
  }
  // Most frames move the bar by less than a dot and its text not at all:
  // only a bar that looks different is drawn again.
  const TimeBarLayout layout = LayOutTimeBar(Area());
  OverlayPicture picture = host::DrawTimeBar(*view, layout.bar.width / layout.dot);
  const bool same = timeBar_ && picture.width == timeBarPicture_.width && picture.argb == timeBarPicture_.argb;
  timeBar_ = view;
  if (same) return;
  timeBarPicture_ = std::move(picture);
  timeBarUploaded_ = false;
  overlayChanged_ = true;
}

PictureRect VideoOut::Area() const {
  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  return Letterbox(outputWidth, outputHeight);
}

void VideoOut::DrawTimeBar() {
  if (!timeBar_) return;
  const TimeBarLayout layout = LayOutTimeBar(Area());
  if (layout.bar.width / layout.dot != timeBarPicture_.width) {  // resized since
    timeBarPicture_ = host::DrawTimeBar(*timeBar_, layout.bar.width / layout.dot);
    timeBarUploaded_ = false;
  }
  if (timeBarTexture_ == nullptr || timeBarTextureWidth_ != timeBarPicture_.width) {
    if (timeBarTexture_ != nullptr) SDL_DestroyTexture(timeBarTexture_);
    timeBarTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                        timeBarPicture_.width, timeBarPicture_.height);
    if (timeBarTexture_ == nullptr) return;
    SDL_SetTextureBlendMode(timeBarTexture_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(timeBarTexture_, SDL_ScaleModeNearest);
    timeBarTextureWidth_ = timeBarPicture_.width;
    timeBarUploaded_ = false;
  }
  if (!timeBarUploaded_) {
    SDL_UpdateTexture(timeBarTexture_, nullptr, timeBarPicture_.argb.data(),
                      timeBarPicture_.width * static_cast<int>(sizeof(uint32_t)));
    timeBarUploaded_ = true;
  }
  const SDL_Rect where{layout.bar.x, layout.bar.y, timeBarPicture_.width * layout.dot,
                       timeBarPicture_.height * layout.dot};
  SDL_RenderCopy(renderer_, timeBarTexture_, nullptr, &where);
}

std::optional<machine::VirtualTime> VideoOut::TimeBarClick(int x, int y) const {
  if (!timeBar_ || window_ == nullptr) return std::nullopt;
  // Events come in the window's points; the renderer draws in pixels,
  // more of them on a display with a scale.
  int windowWidth = 0;
  int windowHeight = 0;
  SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  if (windowWidth <= 0 || windowHeight <= 0) return std::nullopt;
  const int px = static_cast<int>(int64_t{x} * outputWidth / windowWidth);
  const int py = static_cast<int>(int64_t{y} * outputHeight / windowHeight);
  return TimeAtPoint(LayOutTimeBar(Letterbox(outputWidth, outputHeight)), px, py, timeBar_->total);
}

bool VideoOut::Upload(const HeldFrame& frame) {
  if (source_ == nullptr || sourceWidth_ != frame.width || sourceHeight_ != frame.height) {
    if (source_ != nullptr) SDL_DestroyTexture(source_);
    source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                frame.height);
    if (source_ == nullptr) return false;
    SDL_SetTextureScaleMode(source_, settings_.scaling == Scaling::kSmooth ? SDL_ScaleModeLinear
                                                                           : SDL_ScaleModeNearest);
    sourceWidth_ = frame.width;
    sourceHeight_ = frame.height;
  }
  std::array<uint32_t, 256> colours;
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = Argb(&frame.palette[3 * i]);
  argb_.resize(frame.pixels.size());
  for (size_t i = 0; i < argb_.size(); ++i) argb_[i] = colours[frame.pixels[i]];
  SDL_UpdateTexture(source_, nullptr, argb_.data(), frame.width * static_cast<int>(sizeof(uint32_t)));
  return true;
}

bool VideoOut::EnsureStage(int width, int height) {
  if (stage_ != nullptr && stageWidth_ == width && stageHeight_ == height) return true;
  if (stage_ != nullptr) SDL_DestroyTexture(stage_);
  stage_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
  if (stage_ == nullptr) return false;
  SDL_SetTextureScaleMode(stage_, SDL_ScaleModeLinear);
  stageWidth_ = width;
  stageHeight_ = height;
  return true;
}

bool VideoOut::EnsureScanlines(int rows) {
  if (scanlineRows_ == rows) return scanlines_ != nullptr;
  if (scanlines_ != nullptr) SDL_DestroyTexture(scanlines_);
  scanlines_ = nullptr;
  scanlineRows_ = rows;
  const std::vector<uint16_t> levels = ScanlineLevels(rows);
  if (levels.empty()) return false;  // too few screen rows for the profile
  scanlines_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, rows);
  if (scanlines_ == nullptr) return false;
  // Black over the picture, as opaque as the row is to be dark: blending
  // leaves the colour times level / full.
  std::vector<uint32_t> column(static_cast<size_t>(rows));
  for (size_t y = 0; y < column.size(); ++y) {
    const uint32_t alpha = ((kScanlineFull - levels[y]) * 255 + kScanlineFull / 2) / kScanlineFull;
    column[y] = alpha << 24;
  }
  SDL_UpdateTexture(scanlines_, nullptr, column.data(), static_cast<int>(sizeof(uint32_t)));
  SDL_SetTextureBlendMode(scanlines_, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(scanlines_, SDL_ScaleModeNearest);
  return true;
}

void VideoOut::DrawScanlines(const PictureLayout& layout) {
  if (!settings_.scanlines || sourceHeight_ != kScanlineSourceRows) return;
  // Over the picture as it lands on the window's rows, one texture row to
  // each, whatever the scaling made of the VGA rows.
  if (!EnsureScanlines(layout.target.height)) return;
  const SDL_Rect target{layout.target.x, layout.target.y, layout.target.width, layout.target.height};
  SDL_RenderCopy(renderer_, scanlines_, nullptr, &target);
}

void VideoOut::Draw(const HeldFrame& frame) {
  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const PictureLayout layout = LayOutPicture(settings_.scaling, frame.width, frame.height, outputWidth, outputHeight);
  const SDL_Rect target{layout.target.x, layout.target.y, layout.target.width, layout.target.height};
  const bool staged = settings_.scaling == Scaling::kSharp &&
                      (layout.stageWidth != target.w || layout.stageHeight != target.h) &&
                      EnsureStage(layout.stageWidth, layout.stageHeight);
  SDL_SetRenderTarget(renderer_, nullptr);
  // The bars only: a picture that fills the window covers all of it (the
  // software renderer spends a sixth of its time clearing otherwise).
  if (target.x != 0 || target.y != 0 || target.w != outputWidth || target.h != outputHeight) {
    SDL_RenderClear(renderer_);
  }
  if (staged) {
    SDL_SetRenderTarget(renderer_, stage_);
    SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, stage_, nullptr, &target);
  } else {
    SDL_RenderCopy(renderer_, source_, nullptr, &target);
  }
  DrawScanlines(layout);
}

bool VideoOut::Present(const HeldFrame& frame, bool stale) {
  const bool changed = !shownAny_ || !frame.SamePicture(shown_);
  // The frame on the screen is this one, whether or not it looks new: a
  // screenshot or the time bar names its time.
  if (!changed) shown_.time = frame.time;
  // Most retraces show what the last one showed (a still title, a fade at
  // rest); drawing it again would only keep the display busy.
  if (!changed && !stale && !overlayChanged_) return false;
  overlayChanged_ = false;
  if (changed) {
    if (!Upload(frame)) return false;
    shown_ = frame;
    shownAny_ = true;
  }
  Draw(shown_);
  if (overlay_ != nullptr) {
    int outputWidth = 0;
    int outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    const PictureRect area = Letterbox(outputWidth, outputHeight);
    const int dot = std::max(1, area.height / kOverlayLinesPerDot);
    // In the bottom corner: the text screens write from the top line down
    // (the command, the credits), and the title and the scene keep the
    // bottom rows dark. Over the time bar while it shows.
    const int bar = timeBar_ ? LayOutTimeBar(area).bar.height : 0;
    const SDL_Rect where{area.x + kOverlayInset, area.y + area.height - bar - kOverlayInset - overlayHeight_ * dot,
                         overlayWidth_ * dot, overlayHeight_ * dot};
    SDL_RenderCopy(renderer_, overlay_, nullptr, &where);
  }
  DrawTimeBar();
  SDL_RenderPresent(renderer_);
  return true;
}

void VideoOut::Redraw(bool stale) {
  if ((stale || overlayChanged_) && shownAny_) Present(shown_, true);
}

bool VideoOut::Capture(RgbPicture& vga, RgbPicture& window, std::string& error) {
  if (!shownAny_) {
    error = "no picture shown yet";
    return false;
  }
  vga.width = shown_.width;
  vga.height = shown_.height;
  vga.rgb.resize(shown_.pixels.size() * 3);
  for (size_t i = 0; i < shown_.pixels.size(); ++i) {
    const uint8_t* dac = &shown_.palette[3 * shown_.pixels[i]];
    for (size_t c = 0; c < 3; ++c) vga.rgb[3 * i + c] = machine::WidenDacComponent(dac[c]);
  }
  // The window's picture as drawn now, before the overlay goes on it.
  Draw(shown_);
  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const PictureRect area = Letterbox(outputWidth, outputHeight);
  window.width = area.width;
  window.height = area.height;
  window.rgb.resize(static_cast<size_t>(area.width) * static_cast<size_t>(area.height) * 3);
  const SDL_Rect rect{area.x, area.y, area.width, area.height};
  if (area.width <= 0 || area.height <= 0 ||
      SDL_RenderReadPixels(renderer_, &rect, SDL_PIXELFORMAT_RGB24, window.rgb.data(), area.width * 3) != 0) {
    error = "cannot read the window's picture (" + SdlReason() + ")";
    return false;
  }
  return true;
}

}  // namespace host
