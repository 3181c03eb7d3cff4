/*
 * Starts from a picture filled with the box colour and turns a pixel to ink for each set bit in
 * the glyphs of the text. Empty text gives a 0 x 0 picture without pixels.
 */
#include "host/window/overlay_text.h"

#include "platform/machine/bios_font.h"

namespace host {

namespace {
constexpr int kGlyphSize = 8;
constexpr uint32_t kBox = 0xC0000000u;   // black, three quarters opaque
constexpr uint32_t kInk = 0xFFF0F0F0u;
}  // namespace

OverlayPicture DrawOverlayText(std::string_view text) {
  OverlayPicture picture;
  if (text.empty()) return picture;
  // Six characters give 6 * 8 + 2 * 3 = 54 pixels across and 14 down.
  picture.width = static_cast<int>(text.size()) * kGlyphSize + 2 * kOverlayMargin;
  picture.height = kGlyphSize + 2 * kOverlayMargin;
  picture.argb.assign(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height), kBox);
  for (size_t c = 0; c < text.size(); ++c) {
    // Where char is signed, bytes from 128 up would index before the font without the cast.
    const uint8_t* glyph = machine::biosFont8x8 + kGlyphSize * static_cast<uint8_t>(text[c]);
    for (int row = 0; row < kGlyphSize; ++row) {
      for (int column = 0; column < kGlyphSize; ++column) {
        if ((glyph[row] & (0x80 >> column)) == 0) continue;
        const size_t x = static_cast<size_t>(kOverlayMargin) + c * kGlyphSize + static_cast<size_t>(column);
        const size_t y = static_cast<size_t>(kOverlayMargin + row);
        picture.argb[y * static_cast<size_t>(picture.width) + x] = kInk;
      }
    }
  }
  return picture;
}

}  // namespace host
