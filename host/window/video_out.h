// The picture through SDL2: a resizable window that shows the 320 x 200
// frame 4:3 (a pixel 1.2 times taller than wide, as on a VGA monitor) with
// nearest-neighbour scaling, letterboxed.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/machine/host_sink.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

namespace host {

inline constexpr int kPixelCount = machine::kFrameWidth * machine::kFrameHeight;
inline constexpr int kPaletteBytes = 256 * 3;

using FramePixels = std::array<uint8_t, kPixelCount>;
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
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool shownAny_ = false;
  FramePixels shownPixels_{};
  FramePalette shownPalette_{};
  std::array<uint32_t, kPixelCount> argb_{};
};

}  // namespace host
