#include "platform/bios.h"

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/machine/bios_font.h"
#include "platform/machine/vga.h"
#include "platform/ports.h"
#include "platform/video.h"
#include "support/test_machine.h"

namespace {

uint8_t ReadDacRed(uint8_t index) {
  OutPortByte(0x3C7, index);
  return InPortByte(0x3C9);
}

TEST(BiosTest, ModeSetsClearTheScreenAndLoadTheDefaultColours) {
  test::TestMachine t;
  ScreenMemory()[100] = 7;
  BiosSetVideoMode(kVideoMode320x200x256);
  EXPECT_EQ(t.pc.Video().Mode(), machine::VgaMode::kGraphics320x200);
  EXPECT_EQ(ScreenMemory()[100], 0);
  EXPECT_EQ(ReadDacRed(40), 0x3F);  // bright red of the 256-colour set
  ScreenMemory()[100] = 7;
  OutPortByte(0x3C8, 40);
  OutPortByte(0x3C9, 1);
  OutPortByte(0x3C9, 1);
  OutPortByte(0x3C9, 1);
  BiosSetVideoMode(kVideoMode320x200x256);  // again: cleared and default again
  EXPECT_EQ(ScreenMemory()[100], 0);
  EXPECT_EQ(ReadDacRed(40), 0x3F);
  uint8_t* cells = t.pc.Video().Memory().Text();
  cells[0] = 'x';
  cells[1] = 0x4E;
  const uint8_t text[] = {'a', 'b', '\r', '\n', 'c'};
  BiosSetVideoMode(kVideoModeText80x25);
  ASSERT_TRUE(DosWriteStdout(text, sizeof text));
  EXPECT_EQ(t.pc.Video().Cursor().location, 81);
  BiosSetVideoMode(kVideoModeText80x25);
  EXPECT_EQ(t.pc.Video().Mode(), machine::VgaMode::kText80x25);
  EXPECT_EQ(ReadDacRed(64), 0);     // beyond the text mode's 64 colours
  EXPECT_EQ(ReadDacRed(4), 0x2A);   // text red
  EXPECT_EQ(ReadDacRed(0x3C), 0x3F);
  for (uint32_t i = 0; i < machine::kTextPageBytes; i += 2) {
    ASSERT_EQ(cells[i], ' ') << i;
    ASSERT_EQ(cells[i + 1], 0x07) << i;
  }
  EXPECT_EQ(t.pc.Video().Cursor().location, 0) << "the cursor goes home";
  EXPECT_EQ(t.pc.Video().Cursor().cursorStart, 0x0D);
  EXPECT_EQ(t.pc.Video().Cursor().cursorEnd, 0x0E);
  EXPECT_EQ(t.pc.Now(), 14000u);  // the 14 port accesses; mode sets and the console cost nothing
}

TEST(BiosTest, BitSevenKeepsTheMemoryAndUnknownModesChangeNothing) {
  test::TestMachine t;
  BiosSetVideoMode(kVideoMode320x200x256);
  ScreenMemory()[5] = 9;
  BiosSetVideoMode(0x80 | kVideoMode320x200x256);
  EXPECT_EQ(ScreenMemory()[5], 9);
  BiosSetVideoMode(0x12);
  EXPECT_EQ(t.pc.Video().Mode(), machine::VgaMode::kGraphics320x200);
  EXPECT_EQ(ScreenMemory()[5], 9);
}

TEST(BiosTest, FontServiceGivesTheWholeCodePage437Table) {
  test::TestMachine t;
  const uint8_t* font = BiosGetFont8x8();
  EXPECT_EQ(font, machine::biosFont8x8);
  // The upper half lies directly behind the lower half: the dedication's
  // dot, glyph 0xF9, is drawn at bytes 8 x 0xF9 onwards.
  int ink = 0;
  for (int row = 0; row < 8; ++row) ink += font[8 * 0xF9 + row] != 0;
  EXPECT_GT(ink, 0);
  EXPECT_EQ(t.pc.Now(), 0u);
}

}  // namespace
