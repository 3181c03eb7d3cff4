#include "platform/bios.h"

#include <gtest/gtest.h>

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
  BiosSetVideoMode(kVideoModeText80x25);
  EXPECT_EQ(t.pc.Video().Mode(), machine::VgaMode::kText80x25);
  EXPECT_EQ(ReadDacRed(40), 0);
  EXPECT_EQ(ReadDacRed(4), 0x2A);  // text red
  EXPECT_EQ(t.pc.Now(), 12000u);  // the 12 port accesses; the mode sets cost nothing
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
