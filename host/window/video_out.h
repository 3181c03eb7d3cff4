// The picture through SDL2: a resizable window that shows the VGA frame on
// a 4:3 area (a 320 x 200 pixel is 1.2 times taller than wide, as on a VGA
// monitor), letterboxed, scaled as picture_layout.h says, with the
// scanlines and the host's overlay on top. Only a frame that differs from
// the last one is converted and uploaded.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/core/window_settings.h"
#include "host/window/overlay_text.h"
#include "host/window/picture_layout.h"
#include "host/window/screenshot_files.h"
#include "host/window/time_bar.h"
#include "platform/machine/host_sink.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

namespace host {

inline constexpr int kPaletteBytes = 256 * 3;

// A frame kept by the host until its time comes: the DAC indices at the
// frame's own size and the 6-bit palette then in force.
struct HeldFrame {
  machine::VirtualTime time = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  std::array<uint8_t, kPaletteBytes> palette{};

  void Take(const machine::VgaFrame& frame);
  bool SamePicture(const HeldFrame& other) const;
};

class VideoOut {
 public:
  VideoOut() = default;
  ~VideoOut() { Close(); }
  VideoOut(const VideoOut&) = delete;
  VideoOut& operator=(const VideoOut&) = delete;

  // Finds a display and opens the window on it; false with a one-line reason.
  bool Open(bool fullscreen, const WindowSettings& settings, std::string& error);
  void Close();

  // Shows the frame. Unless it differs from the one shown, or the window
  // needs a redraw (stale: resized, uncovered, overlay changed), nothing is
  // done. True when it was presented.
  bool Present(const HeldFrame& frame, bool stale);
  // Draws the frame shown last again, if stale; for a window uncovered or
  // an overlay changed while no new frame comes (paused).
  void Redraw(bool stale);
  // The frame presented last (its picture, and its time even where it
  // looked as the one before).
  const HeldFrame* Shown() const { return shownAny_ ? &shown_ : nullptr; }
  // The host's message over the picture; empty for none.
  void SetOverlay(const std::string& text);
  // The time bar over the picture's foot, drawn with the next present; an
  // empty optional hides it.
  void SetTimeBar(const std::optional<TimeBarView>& view);
  // The moment that a click at (x, y) in the window's coordinates asks for,
  // if the time bar is shown and the click is on it.
  std::optional<machine::VirtualTime> TimeBarClick(int x, int y) const;
  // The pointer over the window; hidden in full screen unless asked for.
  void ShowPointer(bool shown);

  void ToggleFullscreen();
  bool Fullscreen() const { return fullscreen_; }
  // Presents wait for the display's refresh.
  bool Vsync() const { return vsync_; }

  // F12: the frame shown last at its own size, and the window's picture
  // (the 4:3 area, without the overlay).
  bool Capture(RgbPicture& vga, RgbPicture& window, std::string& error);

 private:
  bool Upload(const HeldFrame& frame);
  void Draw(const HeldFrame& frame);
  void DrawScanlines(const PictureLayout& layout);
  bool EnsureStage(int width, int height);
  bool EnsureScanlines(int rows);
  void DrawTimeBar();
  PictureRect Area() const;

  WindowSettings settings_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* source_ = nullptr;     // the frame at its own size
  SDL_Texture* stage_ = nullptr;      // the whole-multiple picture (sharp)
  SDL_Texture* scanlines_ = nullptr;  // one column, a row for each screen row, alpha-blended
  SDL_Texture* overlay_ = nullptr;
  int sourceWidth_ = 0, sourceHeight_ = 0;
  int stageWidth_ = 0, stageHeight_ = 0;
  int scanlineRows_ = 0;  // the column made last; 0: none
  int overlayWidth_ = 0, overlayHeight_ = 0;
  std::string overlayText_;
  std::optional<TimeBarView> timeBar_;
  SDL_Texture* timeBarTexture_ = nullptr;
  OverlayPicture timeBarPicture_;  // the bar as last drawn
  int timeBarTextureWidth_ = 0;
  bool timeBarUploaded_ = false;   // the texture holds timeBarPicture_
  bool pointerShown_ = false;
  bool overlayChanged_ = false;  // drawn with the next present, even of the same frame
  bool fullscreen_ = false;
  bool placedFullscreen_ = false;  // full screen by our own hand, no window manager
  struct {
    int x = 0, y = 0, w = 0, h = 0;
  } windowedBounds_;
  bool vsync_ = false;
  bool shownAny_ = false;
  HeldFrame shown_;
  std::vector<uint32_t> argb_;
};

}  // namespace host
