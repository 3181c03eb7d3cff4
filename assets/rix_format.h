// The ColoRIX RIX3 picture as the program stores its two pictures: a 10-byte
// header (signature, width and height as little-endian words, palette type,
// storage type), a 768-byte VGA palette of 6-bit components, then the pixels
// row by row, one colour index each.
#pragma once

#include <cstdint>

inline constexpr char kRixSignature[4] = {'R', 'I', 'X', '3'};
inline constexpr uint16_t kRixWidth = 320;
inline constexpr uint16_t kRixHeight = 200;
inline constexpr uint32_t kRixWidthOffset = 4;
inline constexpr uint32_t kRixHeightOffset = 6;
inline constexpr uint32_t kRixPaletteTypeOffset = 8;
inline constexpr uint32_t kRixStorageTypeOffset = 9;
inline constexpr uint8_t kRixPaletteVga256 = 0xAF;
inline constexpr uint8_t kRixStoragePlain = 0x00;
inline constexpr uint8_t kRixMaxPaletteComponent = 63;

inline constexpr uint32_t kRixPaletteOffset = 10;
inline constexpr uint32_t kRixPaletteBytes = 768;
inline constexpr uint32_t kRixPixelOffset = kRixPaletteOffset + kRixPaletteBytes;
inline constexpr uint32_t kRixPictureBytes = kRixPixelOffset + uint32_t{kRixWidth} * kRixHeight;
static_assert(kRixPictureBytes == 64778);
