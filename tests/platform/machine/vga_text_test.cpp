// The text mode picture drawn from a page of cells: glyph dots in the
// attribute's colours through the attribute controller, the 9th dot, the
// cursor and the blink.
#include "platform/machine/vga_text.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using machine::VgaAttributeController;
using machine::VgaTextCursor;

// A font whose every glyph is the same: dots 0 and 7 on every line, so each
// cell shows its left and right edges in the foreground colour.
std::array<uint8_t, 4096> EdgeFont() {
  std::array<uint8_t, 4096> font{};
  font.fill(0x81);
  return font;
}

struct Picture {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(720 * 400, 0xEE);
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y * 720 + x)]; }
};

struct Page {
  std::array<uint8_t, machine::kTextPageBytes> cells{};
  void Put(int column, int row, uint8_t code, uint8_t attribute) {
    cells[static_cast<size_t>(2 * (row * 80 + column))] = code;
    cells[static_cast<size_t>(2 * (row * 80 + column) + 1)] = attribute;
  }
};

Picture Draw(const Page& page, const std::array<uint8_t, 4096>& font, uint64_t frame,
             const VgaAttributeController& attributes = VgaAttributeController::Mode03(),
             VgaTextCursor cursor = {0x20, 0x0E, 0}) {
  Picture picture;
  machine::DrawTextPicture(page.cells.data(), font.data(), attributes, cursor, frame,
                           picture.pixels.data());
  return picture;
}

TEST(VgaTextTest, GlyphDotsTakeTheAttributeColoursThroughTheDac) {
  std::array<uint8_t, 4096> font{};
  font[0x41 * 16 + 3] = 0xA0;  // 'A', line 3: dots 0 and 2
  Page page;
  page.Put(79, 24, 0x41, 0x1E);  // yellow on blue, the bottom right cell
  const Picture picture = Draw(page, font, 0);
  const int left = 79 * 9, top = 24 * 16;
  EXPECT_EQ(picture.At(left + 0, top + 3), 0x3E);  // bright yellow's DAC entry
  EXPECT_EQ(picture.At(left + 1, top + 3), 0x01);
  EXPECT_EQ(picture.At(left + 2, top + 3), 0x3E);
  EXPECT_EQ(picture.At(left + 8, top + 3), 0x01);
  EXPECT_EQ(picture.At(left + 0, top + 4), 0x01);
  EXPECT_EQ(picture.At(0, 0), 0x00);  // an empty cell: black on black
  for (uint8_t p : picture.pixels) ASSERT_NE(p, 0xEE) << "a dot was left undrawn";

  // Colour by colour, as mode 03h sets up the palette registers.
  const uint8_t kExpected[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  VgaAttributeController attributes = VgaAttributeController::Mode03();
  for (uint8_t colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(attributes.DacIndex(colour), kExpected[colour]) << int{colour};
  }
  // The colour select register supplies bits 6 and 7, and bits 4 and 5 too
  // when mode control bit 7 says so.
  attributes.colourSelect = 0x06;  // bits 2..3: 01, bits 0..1: 10
  EXPECT_EQ(attributes.DacIndex(8), 0x40 | 0x38);
  attributes.modeControl |= VgaAttributeController::kPaletteBits54Select;
  EXPECT_EQ(attributes.DacIndex(8), 0x40 | 0x20 | 0x08);
}

TEST(VgaTextTest, TheNinthDotRepeatsTheEighthOnlyForLineGraphics) {
  struct Case {
    uint8_t code;
    bool lineGraphicsEnabled;
    bool repeats;
  };
  const Case kCases[] = {{0x41, true, false}, {0xBF, true, false}, {0xC0, true, true},
                         {0xC4, true, true},  {0xDF, true, true},  {0xE0, true, false},
                         {0xC4, false, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << int{c.code});
    Page page;
    page.Put(10, 5, c.code, 0x07);
    VgaAttributeController attributes = VgaAttributeController::Mode03();
    if (!c.lineGraphicsEnabled) attributes.modeControl &= ~VgaAttributeController::kLineGraphicsEnable;
    const Picture picture = Draw(page, EdgeFont(), 0, attributes);
    for (int line = 0; line < 16; ++line) {
      EXPECT_EQ(picture.At(10 * 9 + 7, 5 * 16 + line), 0x07);
      EXPECT_EQ(picture.At(10 * 9 + 8, 5 * 16 + line), c.repeats ? 0x07 : 0x00) << "line " << line;
    }
  }
}

TEST(VgaTextTest, TheCursorBlinksEverySixteenFramesOnItsScanLines) {
  const std::array<uint8_t, 4096> font{};  // blank glyphs: only the cursor shows
  Page page;
  page.Put(3, 2, ' ', 0x1C);  // light red on blue
  const VgaTextCursor cursor = VgaTextCursor::Mode03();
  ASSERT_EQ(cursor.location, 0);
  const VgaTextCursor there{cursor.cursorStart, cursor.cursorEnd, 2 * 80 + 3};
  for (uint64_t frame : {0u, 7u, 8u, 15u, 16u, 23u, 24u}) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    const bool shown = frame % 16 < 8;
    const Picture picture = Draw(page, font, frame, VgaAttributeController::Mode03(), there);
    for (int line = 0; line < 16; ++line) {
      const bool underline = shown && (line == 13 || line == 14);
      for (int dot = 0; dot < 9; ++dot) {
        ASSERT_EQ(picture.At(3 * 9 + dot, 2 * 16 + line), underline ? 0x3C : 0x01)
            << "line " << line << ", dot " << dot;
      }
    }
  }
  VgaTextCursor disabled = there;
  disabled.cursorStart |= VgaTextCursor::kCursorDisable;
  EXPECT_EQ(Draw(page, font, 0, VgaAttributeController::Mode03(), disabled).At(3 * 9, 2 * 16 + 13), 0x01);
}

TEST(VgaTextTest, BlinkingCharactersGoForHalfOfEveryThirtyTwoFrames) {
  Page page;
  page.Put(0, 0, 'x', 0x9F);  // blinking bright white on blue
  page.Put(1, 0, 'x', 0x1F);  // the same, steady
  for (uint64_t frame : {0u, 15u, 16u, 31u, 32u}) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    const Picture picture = Draw(page, EdgeFont(), frame);
    EXPECT_EQ(picture.At(0, 0), frame % 32 < 16 ? 0x3F : 0x01);
    EXPECT_EQ(picture.At(1, 0), 0x01) << "the background keeps its three bits";
    EXPECT_EQ(picture.At(9, 0), 0x3F);
  }
  // Without blinking, bit 7 brightens the background instead.
  VgaAttributeController attributes = VgaAttributeController::Mode03();
  attributes.modeControl &= ~VgaAttributeController::kBlinkEnable;
  const Picture steady = Draw(page, EdgeFont(), 16, attributes);
  EXPECT_EQ(steady.At(0, 0), 0x3F);
  EXPECT_EQ(steady.At(1, 0), 0x39);
}

}  // namespace
