/*
 * Checks the palette registers: colours go in and out as red, green and blue through one data
 * port, after an index port has chosen the entry. The third component completes an entry and moves
 * the index on. The tests then compare the stored table, a flat array in which entry n starts at 3
 * * n, with what the built-in palettes and the pel mask should show, and check the widening of
 * components to 8 bits.
 */
#include "platform/machine/vga_dac.h"

#include <gtest/gtest.h>

namespace {

using machine::VgaDac;

// Writes at the current index, so the caller sets it once and further calls fill the entries that
// follow.
void WriteEntry(VgaDac& dac, uint8_t r, uint8_t g, uint8_t b) {
  dac.WriteByte(VgaDac::kDataOffset, r);
  dac.WriteByte(VgaDac::kDataOffset, g);
  dac.WriteByte(VgaDac::kDataOffset, b);
}

TEST(VgaDacTest, WritesAutoIncrementAndReadBackAutoIncrements) {
  VgaDac dac;
  dac.WriteByte(VgaDac::kWriteIndexOffset, 254);
  WriteEntry(dac, 1, 2, 3);
  WriteEntry(dac, 4, 5, 6);
  WriteEntry(dac, 7, 8, 9);  // wraps to entry 0
  // The index wraps as a byte: entries 254, 255 and 0 were filled, which leaves it at 1.
  EXPECT_EQ(dac.WriteIndex(), 1);
  dac.WriteByte(VgaDac::kReadIndexOffset, 254);
  std::vector<uint8_t> read;
  for (int i = 0; i < 9; ++i) read.push_back(dac.ReadByte(VgaDac::kDataOffset));
  EXPECT_EQ(read, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(dac.ReadIndex(), 1);
}

TEST(VgaDacTest, ComponentsKeepSixBits) {
  VgaDac dac;
  dac.WriteByte(VgaDac::kWriteIndexOffset, 10);
  // The top two bits are dropped, not scaled or clamped: 0x40 becomes 0, while 0xFF becomes 0x3F.
  WriteEntry(dac, 0xFF, 0x40, 0x3F);
  dac.WriteByte(VgaDac::kReadIndexOffset, 10);
  EXPECT_EQ(dac.ReadByte(VgaDac::kDataOffset), 0x3F);
  EXPECT_EQ(dac.ReadByte(VgaDac::kDataOffset), 0x00);
  EXPECT_EQ(dac.ReadByte(VgaDac::kDataOffset), 0x3F);
}

TEST(VgaDacTest, EntryChangesOnlyWhenComplete) {
  VgaDac dac;
  dac.LoadGraphicsPalette();
  dac.WriteByte(VgaDac::kWriteIndexOffset, 15);
  dac.WriteByte(VgaDac::kDataOffset, 1);
  dac.WriteByte(VgaDac::kDataOffset, 2);
  // 45 is 3 * 15, the red of entry 15. The two components written so far are held apart from the
  // table.
  EXPECT_EQ(dac.Entries()[45], 0x3F);  // still white
  dac.WriteByte(VgaDac::kWriteIndexOffset, 15);  // restarts the entry
  // If the earlier 1 and 2 were still held, the first 9 would complete the entry as 1, 2, 9 and
  // its red would read 1.
  WriteEntry(dac, 9, 9, 9);
  EXPECT_EQ(dac.Entries()[45], 9);
}

TEST(VgaDacTest, PeekAndStateRegister) {
  VgaDac dac;
  dac.WriteByte(VgaDac::kReadIndexOffset, 1);
  // Reading this port gives the state, not the index that was written to it.
  EXPECT_EQ(dac.PeekByte(VgaDac::kReadIndexOffset), 0x03);  // read mode
  EXPECT_EQ(dac.PeekByte(VgaDac::kDataOffset), 0x00);
  EXPECT_EQ(dac.PeekByte(VgaDac::kDataOffset), 0x00);  // a peek does not advance
  // Had the two peeks advanced, this read would already return the blue, 0x2A. No palette was
  // loaded, so these are the power-on colours.
  EXPECT_EQ(dac.ReadByte(VgaDac::kDataOffset), 0x00);
  EXPECT_EQ(dac.ReadByte(VgaDac::kDataOffset), 0x00);
  EXPECT_EQ(dac.ReadByte(VgaDac::kDataOffset), 0x2A);  // entry 1: blue
  dac.WriteByte(VgaDac::kWriteIndexOffset, 7);
  EXPECT_EQ(dac.PeekByte(VgaDac::kReadIndexOffset), 0x00);  // write mode
  EXPECT_EQ(dac.PeekByte(VgaDac::kWriteIndexOffset), 7);
}

TEST(VgaDacTest, DefaultPalettes) {
  struct Case {
    uint8_t entry;
    uint8_t r, g, b;
  };
  // Known entries of the 256-colour default: the 16 colours, the grey ramp,
  // the hue rings (32 blue, 36 magenta, 40 red, 44 yellow, 48 green,
  // 52 cyan), darker rings and the black tail.
  const Case graphics[] = {{0, 0, 0, 0},          {6, 0x2A, 0x15, 0x00},  {15, 0x3F, 0x3F, 0x3F},
                           {16, 0, 0, 0},          {24, 0x1C, 0x1C, 0x1C}, {31, 0x3F, 0x3F, 0x3F},
                           {32, 0x00, 0x00, 0x3F}, {36, 0x3F, 0x00, 0x3F}, {40, 0x3F, 0x00, 0x00},
                           {44, 0x3F, 0x3F, 0x00}, {48, 0x00, 0x3F, 0x00}, {52, 0x00, 0x3F, 0x3F},
                           {55, 0x00, 0x10, 0x3F}, {56, 0x1F, 0x1F, 0x3F}, {80, 0x2D, 0x2D, 0x3F},
                           {104, 0x00, 0x00, 0x1C}, {176, 0x00, 0x00, 0x10}, {247, 0x0B, 0x0C, 0x10},
                           {248, 0, 0, 0},         {255, 0, 0, 0}};
  VgaDac dac;
  dac.LoadGraphicsPalette();
  for (const Case& c : graphics) {
    const uint8_t* e = &dac.Entries()[3 * c.entry];
    EXPECT_EQ((std::vector<uint8_t>{e[0], e[1], e[2]}), (std::vector<uint8_t>{c.r, c.g, c.b}))
        << "entry " << int{c.entry};
  }
  // The text modes' 64 EGA colours, which the attribute controller picks
  // from (brown at 14h, the bright colours at 38h..3Fh), and black beyond.
  const Case text[] = {{0x00, 0, 0, 0},          {0x01, 0, 0, 0x2A},       {0x06, 0x2A, 0x2A, 0},
                       {0x07, 0x2A, 0x2A, 0x2A}, {0x14, 0x2A, 0x15, 0x00}, {0x38, 0x15, 0x15, 0x15},
                       {0x3C, 0x3F, 0x15, 0x15}, {0x3E, 0x3F, 0x3F, 0x15}, {0x3F, 0x3F, 0x3F, 0x3F},
                       {0x40, 0, 0, 0},          {255, 0, 0, 0}};
  // Loaded over the graphics palette in the same DAC, so an entry it failed to write would keep
  // its old colour.
  dac.LoadTextPalette();
  for (const Case& c : text) {
    const uint8_t* e = &dac.Entries()[3 * c.entry];
    EXPECT_EQ((std::vector<uint8_t>{e[0], e[1], e[2]}), (std::vector<uint8_t>{c.r, c.g, c.b}))
        << "text entry " << int{c.entry};
  }
}

TEST(VgaDacTest, PelMaskAppliesToTheDisplayedColours) {
  VgaDac dac;
  dac.LoadGraphicsPalette();
  // With the power-on mask the stored table itself is handed out, not a copy.
  EXPECT_EQ(dac.DisplayedPalette(), dac.Entries().data());
  dac.WriteByte(VgaDac::kPelMaskOffset, 0x0F);
  const uint8_t* shown = dac.DisplayedPalette();
  // The mask applies to the index, not to the colour: 40 & 0x0F is 8, so index 40 shows entry 8.
  EXPECT_EQ(shown[3 * 40], dac.Entries()[3 * (40 & 0x0F)]);
  EXPECT_EQ(dac.PeekByte(VgaDac::kPelMaskOffset), 0x0F);
}

// The hosts' 8-bit colours: both ends reached, the steps even (4 or 5 apart).
TEST(WidenDacComponentTest, SixBitsSpanTheWholeByte) {
  // The pairs fit a shift left by two with the top two bits repeated below: 16 gives 64 + 1 = 65,
  // and 62 gives 248 + 3 = 251.
  const struct {
    uint8_t sixBit;
    uint8_t eightBit;
  } cases[] = {{0, 0}, {1, 4}, {16, 65}, {31, 125}, {32, 130}, {62, 251}, {63, 255}};
  for (const auto& c : cases) EXPECT_EQ(machine::WidenDacComponent(c.sixBit), c.eightBit) << int{c.sixBit};
  // Starts at 1 because each value is compared with the one before. A step of 5 falls where the
  // repeated top bits change, as from 15 (60) to 16 (65).
  for (int c = 1; c < 64; ++c) {
    const int step = machine::WidenDacComponent(static_cast<uint8_t>(c)) -
                     machine::WidenDacComponent(static_cast<uint8_t>(c - 1));
    EXPECT_TRUE(step == 4 || step == 5) << c;
  }
}

}  // namespace
