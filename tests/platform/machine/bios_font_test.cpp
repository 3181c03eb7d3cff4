/*
 * Checks the shapes in the 8x8 BIOS font by reading single pixels from its table. Small helpers
 * turn a glyph number and a position into a byte, a pixel or a pixel count. The tests use them to
 * compare glyphs with each other and to check that line and block characters join up across
 * neighbouring cells.
 */
#include "platform/machine/bios_font.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

namespace {

// A glyph is eight consecutive bytes, top row first: row 2 of 'a' (97) is byte 97 x 8 + 2 = 778.
uint8_t Row(int glyph, int row) { return machine::biosFont8x8[glyph * 8 + row]; }

// Bit 7 is the leftmost pixel, so x = 0 tests 0x80 and x = 7 tests 0x01.
bool Pixel(int glyph, int x, int y) { return (Row(glyph, y) & (0x80 >> x)) != 0; }

int Ink(int glyph) {
  int count = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) count += Pixel(glyph, x, y);
  }
  return count;
}

TEST(BiosFontTest, EveryGlyphButTheBlanksIsDrawnAndDistinct) {
  std::set<std::array<uint8_t, 8>> shapes;
  for (int c = 0; c < 256; ++c) {
    bool blank = c == 0x00 || c == 0x20 || c == 0xFF;
    EXPECT_EQ(Ink(c) == 0, blank) << "glyph " << c;
    // The blanks are all alike and would count as repeats of each other.
    if (blank) continue;
    std::array<uint8_t, 8> shape{};
    for (int y = 0; y < 8; ++y) shape[static_cast<size_t>(y)] = Row(c, y);
    // insert reports false in second when the same eight rows are already in the set.
    EXPECT_TRUE(shapes.insert(shape).second) << "glyph " << c << " repeats another";
  }
}

TEST(BiosFontTest, BulletOperatorIsASmallCentredDot) {
  EXPECT_GE(Ink(0xF9), 1);
  EXPECT_LE(Ink(0xF9), 4);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      if (Pixel(0xF9, x, y)) {
        EXPECT_TRUE(x >= 3 && x <= 4 && y >= 3 && y <= 4) << x << "," << y;
      }
    }
  }
}

TEST(BiosFontTest, SmallADiaeresisIsTheSmallAWithTwoDotsAbove) {
  // Becomes the first row in which 'a' has any pixel.
  int top = 8;
  for (int y = 0; y < 8; ++y) {
    if (Row('a', y)) top = std::min(top, y);
  }
  ASSERT_GE(top, 2);  // room above the letter for the dots
  for (int y = top; y < 8; ++y) EXPECT_EQ(Row(0x84, y), Row('a', y)) << "row " << y;
  // Above it: exactly two separate dots.
  int dots = 0;
  for (int y = 0; y < top; ++y) {
    for (int x = 0; x < 8; ++x) {
      if (Pixel(0x84, x, y)) {
        // Counts pixels, so the final check for 2 means that each dot is a single pixel.
        ++dots;
        EXPECT_FALSE(x < 7 && Pixel(0x84, x + 1, y)) << "the dots touch";
      }
    }
  }
  EXPECT_EQ(dots, 2);
}

// Which edges of its cell a box-drawing glyph reaches: 0 none, 1 single, 2 double.
struct BoxGlyph {
  // Example: {0xB5, 1, 1, 2, 0} has a single line running up and down, a double arm to the left
  // and nothing to the right.
  int code, up, down, left, right;
};

// Single lines cross the edge at column or row 3, double lines at 2 and 4.
std::vector<int> EdgeOffsets(int kind) {
  if (kind == 1) return {3};
  if (kind == 2) return {2, 4};
  return {};
}

TEST(BiosFontTest, BoxDrawingGlyphsMeetTheirNeighboursAtTheCellEdges) {
  // Covers each code from 0xB3 to 0xDA once.
  const BoxGlyph kBoxes[] = {
      {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0},
      {0xB7, 0, 2, 1, 0}, {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0},
      {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0}, {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0},
      {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1}, {0xC2, 0, 1, 1, 1},
      {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
      {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2},
      {0xCB, 0, 2, 2, 2}, {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2},
      {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1}, {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1},
      {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2}, {0xD6, 0, 2, 0, 1},
      {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
  };
  for (const BoxGlyph& box : kBoxes) {
    SCOPED_TRACE(testing::Message() << "glyph 0x" << std::hex << box.code);
    // Every edge holds exactly the pixels of its arm, and nothing else.
    for (int i = 0; i < 8; ++i) {
      auto expected = [&](int kind) {
        for (int at : EdgeOffsets(kind)) {
          if (at == i) return true;
        }
        return false;
      };
      // For 0xB5 the top and bottom edges have a pixel in column 3 only, the left edge in rows 2
      // and 4, and the right edge none. Facing edges use the same offsets, which is what makes
      // neighbouring glyphs join.
      EXPECT_EQ(Pixel(box.code, i, 0), expected(box.up)) << "top edge, column " << i;
      EXPECT_EQ(Pixel(box.code, i, 7), expected(box.down)) << "bottom edge, column " << i;
      EXPECT_EQ(Pixel(box.code, 0, i), expected(box.left)) << "left edge, row " << i;
      EXPECT_EQ(Pixel(box.code, 7, i), expected(box.right)) << "right edge, row " << i;
    }
  }
}

TEST(BiosFontTest, ShadesAndBlocksTileWithoutSeams) {
  // The shades repeat with a period that divides the cell, so neighbours continue them.
  for (int code : {0xB0, 0xB1, 0xB2}) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // Shifting by 4 columns and 2 rows at once, wrapping at the cell's border, must give the
        // same pattern.
        EXPECT_EQ(Pixel(code, x, y), Pixel(code, (x + 4) % 8, (y + 2) % 8)) << code;
      }
    }
  }
  EXPECT_EQ(Ink(0xB0) * 3, Ink(0xB2));
  // Half of the cell's 64 pixels.
  EXPECT_EQ(Ink(0xB1), 32);
  const std::array<uint8_t, 8> kFull = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (int y = 0; y < 8; ++y) {
    EXPECT_EQ(Row(0xDB, y), kFull[static_cast<size_t>(y)]);
    EXPECT_EQ(Row(0xDC, y), y >= 4 ? 0xFF : 0x00);
    // The high nibble holds the left four columns, so 0xF0 is a left half block and 0x0F a right
    // one.
    EXPECT_EQ(Row(0xDD, y), 0xF0);
    EXPECT_EQ(Row(0xDE, y), 0x0F);
    EXPECT_EQ(Row(0xDF, y), y < 4 ? 0xFF : 0x00);
  }
}

}  // namespace
