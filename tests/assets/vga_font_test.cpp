// The text mode font as drawn: every glyph there and distinct, the letters of
// the credits as they read, and the box-drawing glyphs meeting at cell edges.
#include "platform/machine/vga_font.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string_view>
#include <vector>

namespace {

constexpr int kRows = 16;

uint8_t Row(int glyph, int row) { return machine::vgaFont8x16[glyph * kRows + row]; }
bool Pixel(int glyph, int x, int y) { return (Row(glyph, y) & (0x80 >> x)) != 0; }

TEST(VgaFontTest, EveryGlyphButTheBlanksIsDrawnAndDistinct) {
  std::set<std::array<uint8_t, kRows>> shapes;
  for (int c = 0; c < 256; ++c) {
    std::array<uint8_t, kRows> shape{};
    int ink = 0;
    for (int y = 0; y < kRows; ++y) {
      shape[static_cast<size_t>(y)] = Row(c, y);
      ink += Row(c, y) != 0;
    }
    const bool blank = c == 0x00 || c == 0x20 || c == 0xFF;
    EXPECT_EQ(ink == 0, blank) << "glyph " << c;
    if (!blank) {
      EXPECT_TRUE(shapes.insert(shape).second) << "glyph " << c << " repeats another";
    }
  }
}

TEST(VgaFontTest, LettersShareOneBaselineAndTheDiaeresisSitsAboveTheA) {
  // Capitals and small letters without descenders end on row 11; the
  // descenders go below it.
  auto lowest = [](int c) {
    int bottom = -1;
    for (int y = 0; y < kRows; ++y) {
      if (Row(c, y) != 0) bottom = y;
    }
    return bottom;
  };
  for (const unsigned char c : std::string_view("AHZamsvz09")) EXPECT_EQ(lowest(c), 11) << c;
  for (const unsigned char c : std::string_view("gjpqy")) EXPECT_GT(lowest(c), 11) << c;

  // 0x84 is the a, unchanged, with two separate dots above it and nothing else.
  int top = kRows;
  for (int y = 0; y < kRows; ++y) {
    if (Row('a', y) != 0) top = std::min(top, y);
  }
  for (int y = top; y < kRows; ++y) EXPECT_EQ(Row(0x84, y), Row('a', y)) << "row " << y;
  int dots = 0;
  for (int y = 0; y < top; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool starts = Pixel(0x84, x, y) && (x == 0 || !Pixel(0x84, x - 1, y));
      const bool above = y > 0 && Pixel(0x84, x, y - 1);
      dots += starts && !above;
    }
  }
  EXPECT_EQ(dots, 2);
  EXPECT_EQ(Row(0x84, top - 1), 0) << "the dots touch the letter";
}

// Which edges of its cell a box-drawing glyph reaches: 0 none, 1 single, 2 double.
struct BoxGlyph {
  int code, up, down, left, right;
};

// Single lines cross the top and bottom edges at column 3, the left and
// right edges at row 7; double lines at columns 2 and 4, rows 6 and 8.
bool OnArm(int kind, int at, bool vertical) {
  if (kind == 1) return at == (vertical ? 3 : 7);
  if (kind == 2) return vertical ? (at == 2 || at == 4) : (at == 6 || at == 8);
  return false;
}

TEST(VgaFontTest, BoxDrawingGlyphsMeetTheirNeighboursAtTheCellEdges) {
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
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(Pixel(box.code, x, 0), OnArm(box.up, x, true)) << "top edge, column " << x;
      EXPECT_EQ(Pixel(box.code, x, kRows - 1), OnArm(box.down, x, true)) << "bottom edge, column " << x;
    }
    for (int y = 0; y < kRows; ++y) {
      EXPECT_EQ(Pixel(box.code, 0, y), OnArm(box.left, y, false)) << "left edge, row " << y;
      EXPECT_EQ(Pixel(box.code, 7, y), OnArm(box.right, y, false)) << "right edge, row " << y;
    }
  }
}

}  // namespace
