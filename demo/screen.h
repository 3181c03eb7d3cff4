// The mode 13h drawing layer: retrace wait, DAC entries, frame and rectangle
// copies, the BIOS 8 x 8 font and text, and the clipped sprite blits.
#pragma once

#include <cstdint>

#include "assets/sprite_rect.h"

// 320 x 200 pixels of one colour index each, pixel (x, y) at byte 320 y + x.
inline constexpr uint16_t kScreenWidth = 320;
inline constexpr uint16_t kScreenHeight = 200;
inline constexpr uint32_t kFrameBufferBytes = 64000;

struct DacColour {
  uint8_t red;    // 0..63
  uint8_t green;  // 0..63
  uint8_t blue;   // 0..63
};
using Palette = DacColour[256];

// 256 glyphs of 8 bytes; glyph c at bytes 8c..8c+7, row 0 first, bit 7 leftmost.
extern uint8_t fontTable[2048];  // owned by demo/screen.cpp

void WaitRetrace();
void SetDacColour(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void GetDacColour(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue);
void CopyScreen(const uint8_t* source, uint8_t* target);
void CopyRect(const uint8_t* source, uint8_t* target, uint16_t x1, uint16_t y1, uint16_t x2,
              uint16_t y2, uint16_t targetX, uint16_t targetY, uint16_t stride);
void LoadBiosFont();
void DrawGlyph(uint8_t character, uint16_t x, uint16_t y, uint8_t colour, uint8_t* target,
               uint16_t stride);
// text: a length byte, then that many character bytes.
void DrawText(uint16_t x, uint16_t y, uint8_t colour, const uint8_t* text, uint8_t* target,
              uint16_t stride);
void BlitSprite(const uint8_t* source, uint8_t* target, const SpriteRect& rect, int16_t x,
                int16_t y);
void BlitBehind(const uint8_t* source, uint8_t* target, const SpriteRect& rect, int16_t x,
                int16_t y);

// The font table zeroed until LoadBiosFont fills it, as a fresh load of the
// program leaves it.
void ResetScreenData();
