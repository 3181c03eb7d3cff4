// The picture through SDL2: a resizable window that shows the frame 4:3, as
// on a VGA monitor (320 x 200 in mode 13h, a pixel 1.2 times taller than
// wide; 720 x 400 in text mode), with nearest-neighbour scaling, letterboxed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/host_sink.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

namespace host {

inline constexpr int kPaletteBytes = 256 * 3;

// A frame's DAC indices, row by row, at its own size.
struct FramePixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> indices;
  bool operator==(const FramePixels&) const = default;
};
using FramePalette = std::array<uint8_t, kPaletteBytes>;

class VideoOut {
 public:
  VideoOut() = default;
  ~VideoOut() { Close(); }
  VideoOut(const VideoOut&) = delete;
  VideoOut& operator=(const VideoOut&) = delete;

  // Finds a display and opens the window on it; false with a one-line reason.
  bool Open(bool fullscreen, std::string& error);
  void Close();

  // Draws the frame unless the window shows it already. stale: the window
  // was resized or uncovered, so even an unchanged frame is drawn.
  void Present(const FramePixels& pixels, const FramePalette& palette, bool stale);

 private:
  // The texture takes the frame's size; false when it cannot be made.
  bool FitTexture(int width, int height);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  bool shownAny_ = false;
  FramePixels shownPixels_{};
  FramePalette shownPalette_{};
  std::vector<uint32_t> argb_;
};

}  // namespace host
