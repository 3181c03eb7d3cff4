/*
 * Runs the drawing, copying, font, DAC and retrace routines against an emulated machine and
 * compares the results with values worked out independently here. Each test constructs its
 * TestMachine before calling a routine, then mostly draws into off-screen blocks laid out like the
 * 320 by 200 screen and reads pixels back through At. Source patterns encode their own
 * coordinates, so a wrong offset shows up as a wrong value. Two tests speed up the timer and hook
 * vector 0x08 to find out whether a tick can land in the middle of a routine; two others read the
 * port trace.
 */
#include "demo/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/machine/bios_font.h"
#include "platform/ports.h"
#include "platform/video.h"
#include "support/test_machine.h"

namespace {

using Block = std::vector<uint8_t>;

Block Blank(uint8_t value = 0) { return Block(kFrameBufferBytes, value); }
// Rows of 320 bytes follow one another, so y must stay within 0..199 and x within 0..319; an x of
// 320 would name the first pixel of the next row.
uint8_t& At(Block& b, int x, int y) { return b[static_cast<size_t>(320 * y + x)]; }

// A source whose pixel (x, y) tells its column: x + 1 in every row, never 0
// inside the first 200 columns.
Block ColumnNumbered() {
  Block b = Blank();
  for (int y = 0; y < 200; ++y) {
    // The remainder keeps the value within 1..200, so it fits a byte and a 0 in the target can
    // only mean "not drawn". Column 200 starts again at 1.
    for (int x = 0; x < 320; ++x) At(b, x, y) = static_cast<uint8_t>(x % 200 + 1);
  }
  return b;
}

// For x = -10 the first ten columns fall off the left edge: screen column 0 shows rectangle column
// 10 and 84 - 10 = 74 columns remain. Screen column 5 then holds 10 + 5 + 1 = 16.
struct ClipCase {
  int16_t x;
  int firstScreenColumn;  // where the first drawn column lands
  int firstRectColumn;    // which rectangle column it is
  int columns;            // how many are drawn; 0 for none
};

// GoogleTest finds this by argument lookup and uses it to print the parameter when a case fails.
void PrintTo(const ClipCase& c, std::ostream* os) { *os << "x " << c.x; }

class BlitClipping : public ::testing::TestWithParam<ClipCase> {};

TEST_P(BlitClipping, DrawsExactlyTheColumnsThatSurviveTheCut) {
  test::TestMachine m;
  const ClipCase c = GetParam();
  const SpriteRect rect = {0, 0, 84, 110};  // 84 wide
  const Block source = ColumnNumbered();
  // One expectation serves both routines: the source has no zeros for BlitSprite to skip, and the
  // target is all zeros, so BlitBehind may fill every pixel.
  for (auto blit : {BlitSprite, BlitBehind}) {
    Block target = Blank();
    blit(source.data(), target.data(), rect, c.x, 50);
    // The rows just above, first, last and just below the sprite: it starts at 50 and is 110 high,
    // so row 160 must stay empty.
    for (int y : {49, 50, 159, 160}) {
      const bool inside = y >= 50 && y < 160;
      for (int x = 0; x < 320; ++x) {
        const int k = x - c.firstScreenColumn;
        const uint8_t expected =
            inside && k >= 0 && k < c.columns ? static_cast<uint8_t>(c.firstRectColumn + k + 1)
                                              : 0;
        ASSERT_EQ(At(target, x, y), expected) << "x " << x << " y " << y;
      }
    }
  }
}

// 317 is the largest x that still draws; from 318 on the whole sprite is dropped, even though a
// column or two would be visible.
INSTANTIATE_TEST_SUITE_P(EdgesOfTheScreen, BlitClipping,
                         ::testing::Values(ClipCase{317, 317, 0, 3},   // first 3 columns
                                           ClipCase{318, 0, 0, 0},     // would fit, not drawn
                                           ClipCase{319, 0, 0, 0},     // would fit, not drawn
                                           ClipCase{-10, 0, 10, 74},   // columns 10..83
                                           ClipCase{-83, 0, 83, 1},    // last column only
                                           ClipCase{-84, 0, 0, 0},     // wholly off
                                           ClipCase{236, 236, 0, 84},  // ends at 319, uncut
                                           ClipCase{0, 0, 0, 84}),
                         [](const ::testing::TestParamInfo<ClipCase>& param) {
                           const int x = param.param.x;
                           // Test names may hold only letters, digits and underscores, so the
                           // minus sign is spelled out: -10 gives "minus10".
                           return (x < 0 ? "minus" : "x") + std::to_string(x < 0 ? -x : x);
                         });

TEST(Blit, TakesTheRectangleFromInsideThePicture) {
  test::TestMachine m;
  Block source = Blank();
  for (int y = 0; y < 200; ++y) {
    // Moving one column changes the value by 1 and one row by 3, so a wrong start in either
    // direction shows. The + 1 keeps zeros out, which BlitSprite would skip.
    for (int x = 0; x < 320; ++x) At(source, x, y) = static_cast<uint8_t>((x + 3 * y) % 251 + 1);
  }
  const SpriteRect rect = {221, 16, 310, 120};
  Block target = Blank();
  BlitSprite(source.data(), target.data(), rect, 40, 35);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // The right and bottom edges of a rectangle are exclusive: 310 - 221 = 89 columns and 120 -
      // 16 = 104 rows. Screen pixel (40, 35) must show source pixel (221, 16), whose value is 269
      // % 251 + 1 = 19.
      const bool inside = x >= 40 && x < 40 + 89 && y >= 35 && y < 35 + 104;
      const uint8_t expected = inside ? At(source, x - 40 + 221, y - 35 + 16) : 0;
      ASSERT_EQ(At(target, x, y), expected) << "x " << x << " y " << y;
    }
  }
}

// Source: 0 on even columns, 5 on odd. Target: 0 on even rows, 9 on odd.
TEST(Blit, SpriteSkipsItsZerosAndBehindFillsOnlyTheTargetsZeros) {
  test::TestMachine m;
  Block source = Blank();
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) At(source, x, y) = x % 2 == 0 ? 0 : 5;
  }
  const SpriteRect rect = {0, 0, 11, 4};  // 11 wide: eight at once and three alone
  Block inFront = Blank();
  Block behind = Blank();
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) At(inFront, x, y) = At(behind, x, y) = y % 2 == 0 ? 0 : 9;
  }
  BlitSprite(source.data(), inFront.data(), rect, 100, 10);
  BlitBehind(source.data(), behind.data(), rect, 100, 10);
  for (int y = 10; y < 14; ++y) {
    for (int x = 100; x < 111; ++x) {
      const uint8_t was = y % 2 == 0 ? 0 : 9;
      // The rectangle starts at source column 0 and lands at 100, both even, so a screen column
      // has the same parity as its source column.
      const uint8_t s = x % 2 == 0 ? 0 : 5;
      EXPECT_EQ(At(inFront, x, y), s != 0 ? s : was) << x << "," << y;
      // The two routines differ only where both pixels are non-zero: 5 over 9 gives 5 in front and
      // 9 behind.
      EXPECT_EQ(At(behind, x, y), was == 0 ? s : was) << x << "," << y;
    }
  }
}

// Every width from one pixel to the widest sprite, at every alignment that
// the steps of several pixels meet: each pixel still follows its own rule,
// whatever its neighbours are (bytes with the top bit set included).
TEST(Blit, EveryPixelKeepsItsRuleAtAnyWidthAndAlignment) {
  test::TestMachine m;
  Block source = Blank();
  Block target = Blank();
  // A fixed seed gives the same pixels on every run, so a failing width and x can be reproduced.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    const uint32_t r = seed >> 16;
    // At least a third of the bytes become 0, so transparent and solid pixels are mixed within any
    // group that is handled in one step.
    return static_cast<uint8_t>(r % 3 == 0 ? 0 : (r >> 2) & 0xFF);
  };
  for (uint8_t& p : source) p = next();
  for (uint8_t& p : target) p = next();
  for (int16_t width = 1; width <= 100; ++width) {
    for (int16_t x : {int16_t{0}, int16_t{3}, int16_t{8}, int16_t{13}, int16_t{-5}, int16_t{250}}) {
      // The left edge moves through 7..11 with the width, so the source alignment varies as well
      // as the target's.
      const SpriteRect rect = {static_cast<int16_t>(7 + width % 5), 20,
                               static_cast<int16_t>(7 + width % 5 + width), 23};
      Block inFront = target;
      Block behind = target;
      BlitSprite(source.data(), inFront.data(), rect, x, 50);
      BlitBehind(source.data(), behind.data(), rect, x, 50);
      Block wantFront = target;
      Block wantBehind = target;
      for (int y = 0; y < 3; ++y) {
        for (int k = 0; k < width; ++k) {
          const int screenX = x + k;
          // The same cut as in the clipping cases, pixel by pixel. At x = -5 widths up to 5 draw
          // nothing; at x = 250 widths above 70 lose the columns past 319.
          if (screenX < 0 || screenX >= 320 || x > 317) continue;
          const uint8_t sp = At(source, rect.x1 + k, rect.y1 + y);
          uint8_t& front = At(wantFront, screenX, 50 + y);
          uint8_t& back = At(wantBehind, screenX, 50 + y);
          if (sp != 0) front = sp;
          if (back == 0) back = sp;
        }
      }
      // Whole blocks are compared, so a stray write anywhere outside the sprite fails too.
      ASSERT_EQ(inFront, wantFront) << "width " << width << " at x " << x;
      ASSERT_EQ(behind, wantBehind) << "width " << width << " at x " << x;
    }
  }
}

TEST(Blit, RunsWithInterruptsAllowed) {
  test::TestMachine m;
  const Block source = ColumnNumbered();
  Block target = Blank();
  BlitSprite(source.data(), target.data(), {0, 0, 10, 10}, 5, 5);
  BlitBehind(source.data(), target.data(), {0, 0, 10, 10}, 5, 5);
  EXPECT_TRUE(InterruptsEnabled());
}

TEST(Blit, RowsOffTheTargetAreLeftOutInsteadOfWrittenPastIt) {
  test::TestMachine m;
  const Block source = ColumnNumbered();
  Block target = Blank();
  // Only 50 of the 110 rows fit; row 200 would begin at offset 64000, just past the end of the
  // block.
  BlitSprite(source.data(), target.data(), {0, 0, 84, 110}, 10, 150);  // rows 150..259
  EXPECT_EQ(At(target, 10, 199), 1);
  EXPECT_EQ(At(target, 10, 149), 0);
}

// What the timer handler saw of a rectangle copy: the last byte of the copy,
// at every tick after the copy was called.
const uint8_t* copyWatchedByte = nullptr;
std::vector<uint8_t> copySeen;
// The null check lets ticks pass unrecorded until the test arms the pointer. Writing 0x20 to port
// 0x20 signals end of interrupt; without it the interrupt controller would hold back further
// ticks.
void CopyWatchingTimerHandler() {
  if (copyWatchedByte != nullptr) copySeen.push_back(*copyWatchedByte);
  OutPortByte(0x20, 0x20);
}

TEST(CopyRect, NoTickFallsInsideTheCopy) {
  test::TestMachine m;
  Block source = Blank(0x11);
  Block target = Blank(0xEE);
  DosSetVector(0x08, CopyWatchingTimerHandler);
  // Ticks about 12 us apart: the copy's block moves take far longer.
  OutPortByte(0x43, 0x36);
  // The divisor goes in low byte first, then high byte. A count of 14 at the timer's 1.193 MHz
  // input gives the 12 us period.
  OutPortByte(0x40, 14);
  OutPortByte(0x40, 0);
  m.pc.Idle(60'000'000);
  copySeen.clear();
  // This is the bottom right pixel of the copy: 50 + 210 - 1 = 259 and 10 + 140 - 1 = 149. It is
  // armed after the wait, so only ticks from the call onwards are recorded.
  copyWatchedByte = &At(target, 259, 149);
  CopyRect(source.data(), target.data(), 0, 0, 210, 140, 50, 10, 320);
  // Gives ticks time to arrive after the copy, so that there is something to check.
  m.pc.Idle(100'000);
  // Disarmed before the test ends, because the pointer refers into a local block that is about to
  // be destroyed.
  copyWatchedByte = nullptr;
  // Every tick came after the whole rectangle was in place.
  ASSERT_FALSE(copySeen.empty());
  // A single 0xEE here would mean a tick ran before the last byte was written. An empty list would
  // compare equal, which is why emptiness is ruled out first.
  EXPECT_EQ(copySeen, std::vector<uint8_t>(copySeen.size(), 0x11));
}

TEST(CopyRect, PlacesTheBackgroundCornerAndLeavesTheRestAlone) {
  test::TestMachine m;
  Block source = Blank();
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) At(source, x, y) = static_cast<uint8_t>((7 * x + y) % 256);
  }
  Block target = Blank(0xEE);
  CopyRect(source.data(), target.data(), 0, 0, 210, 140, 50, 10, 320);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool inside = x >= 50 && x < 260 && y >= 10 && y < 150;
      const uint8_t expected = inside ? At(source, x - 50, y - 10) : 0xEE;
      ASSERT_EQ(At(target, x, y), expected) << "x " << x << " y " << y;
    }
  }
  EXPECT_TRUE(InterruptsEnabled());
}

TEST(CopyRect, CopiesAnInnerRectangleToAnotherPlace) {
  test::TestMachine m;
  Block source = ColumnNumbered();
  Block target = Blank();
  // Six columns and two rows, right and bottom exclusive: source columns 30..35 hold 31..36 and
  // land at x 100..105, rows 190 and 191.
  CopyRect(source.data(), target.data(), 30, 5, 36, 7, 100, 190, 320);
  EXPECT_EQ(At(target, 100, 190), 31);
  EXPECT_EQ(At(target, 105, 191), 36);
  EXPECT_EQ(At(target, 106, 191), 0);
  EXPECT_EQ(At(target, 100, 192), 0);
  EXPECT_EQ(At(target, 99, 190), 0);
}

TEST(CopyScreen, CopiesAllBytes) {
  test::TestMachine m;
  Block source = ColumnNumbered();
  // Gives the last byte a value of its own, 0x77 (119), where the column pattern would have put
  // 120.
  source.back() = 0x77;
  Block target = Blank();
  CopyScreen(source.data(), target.data());
  EXPECT_EQ(target, source);
}

TEST(Font, LoadBiosFontTakesGlyphs0To254AndLeaves255) {
  test::TestMachine m;
  // The check on glyph 255 expects zeros, so the table has to be cleared before the font is
  // loaded.
  ResetScreenData();
  LoadBiosFont();
  // A glyph takes 8 bytes, one per row, so glyphs 0 to 254 fill 2040 bytes and glyph 255 is the
  // last 8 of the 2048.
  EXPECT_EQ(std::memcmp(fontTable, machine::biosFont8x8, 255 * 8), 0);
  for (int i = 255 * 8; i < 2048; ++i) EXPECT_EQ(fontTable[i], 0) << i;
  // The dedication's dot comes from the upper half.
  const uint8_t* dot = fontTable + 8 * 0xF9;
  EXPECT_NE(std::count_if(dot, dot + 8, [](uint8_t b) { return b != 0; }), 0);
}

TEST(Font, DrawGlyphSetsOnlyTheGlyphsBitsLeftmostFirst) {
  test::TestMachine m;
  ResetScreenData();
  const uint8_t glyph[8] = {0x80, 0x01, 0xFF, 0x00, 0xAA, 0x55, 0x18, 0x81};
  std::memcpy(fontTable + 8 * 'Q', glyph, 8);
  Block target = Blank(3);
  DrawGlyph('Q', 12, 30, 10, target.data(), 320);
  // The window reaches two pixels beyond the glyph on each side, so spill around it is noticed as
  // well.
  for (int y = 28; y < 40; ++y) {
    for (int x = 10; x < 22; ++x) {
      const int row = y - 30;
      const int column = x - 12;
      // The range checks come first so that glyph[row] and the shift are never evaluated with a
      // negative or too large value. Row 1 is 0x01, which matches only 0x80 >> 7, so its one pixel
      // is at x = 19.
      const bool set = row >= 0 && row < 8 && column >= 0 && column < 8 &&
                       (glyph[row] & (0x80 >> column)) != 0;
      EXPECT_EQ(At(target, x, y), set ? 10 : 3) << x << "," << y;
    }
  }
  EXPECT_TRUE(InterruptsEnabled());
}

TEST(Font, DrawTextPlacesGlyphsEightApartAndLengthZeroDrawsNothing) {
  test::TestMachine m;
  ResetScreenData();
  fontTable[8 * 'A'] = 0x80;      // top-left pixel
  fontTable[8 * 'B' + 7] = 0x01;  // bottom-right pixel
  // The first byte is the length, and the characters follow it without a terminator.
  const uint8_t text[] = {3, 'A', 'B', 'A'};
  Block target = Blank();
  DrawText(45, 80, 10, text, target.data(), 320);
  EXPECT_EQ(At(target, 45, 80), 10);
  // The second glyph starts at 45 + 8 = 53, so its bottom right pixel is at (53 + 7, 80 + 7). The
  // third starts at 61.
  EXPECT_EQ(At(target, 60, 87), 10);
  EXPECT_EQ(At(target, 61, 80), 10);
  EXPECT_EQ(std::count(target.begin(), target.end(), 10), 3);

  // The 'A' after the zero length would leave a pixel if the length were ignored.
  const uint8_t empty[] = {0, 'A'};
  Block untouched = Blank();
  DrawText(0, 0, 10, empty, untouched.data(), 320);
  EXPECT_EQ(std::count(untouched.begin(), untouched.end(), 0), 64000);
}

TEST(Font, TitleOnTheScreenShowsOnlyItsLetters) {
  test::TestMachine m;
  BiosSetVideoMode(0x13);
  LoadBiosFont();
  const uint8_t text[] = {2, 'S', 'a'};
  DrawText(0, 0, 10, text, ScreenMemory(), 320);
  const uint8_t* screen = ScreenMemory();
  int lit = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint8_t p = screen[320 * y + x];
      ASSERT_TRUE(p == 0 || p == 10);
      if (p == 10) {
        // Two glyphs of 8 by 8 cover columns 0..15 and rows 0..7; a lit pixel elsewhere is an
        // error.
        ASSERT_TRUE(x < 16 && y < 8);
        ++lit;
      }
    }
  }
  EXPECT_GT(lit, 0);
}

TEST(Dac, SetThenGetGivesBackTheValuesThroughTheDacPorts) {
  machine::MachineConfig config = test::DefaultTestConfig();
  config.tracePorts = true;
  test::TestMachine m(config);
  // Drops whatever was traced while the machine was being set up, so the trace holds just the
  // accesses of the two calls below.
  m.host.ClearTrace();
  SetDacColour(10, 50, 20, 63);
  uint8_t r = 0, g = 0, b = 0;
  GetDacColour(10, r, g, b);
  EXPECT_EQ(r, 50);
  EXPECT_EQ(g, 20);
  EXPECT_EQ(b, 63);
  EXPECT_TRUE(InterruptsEnabled());

  struct Access {
    uint16_t port;
    bool write;
    uint16_t value;
  };
  // Port 0x3C8 selects the colour to write and 0x3C7 the one to read; three accesses to 0x3C9 then
  // carry red, green and blue in that order.
  const Access expected[] = {{0x3C8, true, 10}, {0x3C9, true, 50}, {0x3C9, true, 20},
                             {0x3C9, true, 63}, {0x3C7, true, 10}, {0x3C9, false, 50},
                             {0x3C9, false, 20}, {0x3C9, false, 63}};
  const auto& trace = m.host.Trace();
  ASSERT_EQ(trace.size(), std::size(expected));
  for (size_t i = 0; i < trace.size(); ++i) {
    EXPECT_EQ(trace[i].port, expected[i].port) << i;
    EXPECT_EQ(trace[i].write, expected[i].write) << i;
    EXPECT_EQ(trace[i].value, expected[i].value) << i;
    EXPECT_EQ(trace[i].widthBits, 8) << i;
  }
}

// A timer handler that only counts and acknowledges.
int dacTestTicks = 0;
void CountingTimerHandler() {
  ++dacTestTicks;
  OutPortByte(0x20, 0x20);
}

TEST(Dac, NoTickFallsBetweenTheIndexAndTheData) {
  machine::MachineConfig config = test::DefaultTestConfig();
  config.tracePorts = true;
  test::TestMachine m(config);
  BiosSetVideoMode(0x13);
  DosSetVector(0x08, CountingTimerHandler);
  // Fast ticks (about 12 us apart) so that many land during the DAC calls.
  OutPortByte(0x43, 0x36);
  OutPortByte(0x40, 14);
  OutPortByte(0x40, 0);
  m.pc.Idle(60'000'000);  // the new count takes over at the end of the old one
  // Reset after the wait, so that only ticks during the loop count.
  dacTestTicks = 0;
  for (int i = 0; i < 200; ++i) {
    SetDacColour(static_cast<uint8_t>(i), static_cast<uint8_t>(i % 64), 1, 2);
    uint8_t r, g, b;
    GetDacColour(static_cast<uint8_t>(i), r, g, b);
    ASSERT_EQ(r, i % 64);
  }
  // Without any ticks the trace check below would pass while proving nothing.
  EXPECT_GT(dacTestTicks, 0);
  // Within one routine's accesses no handler's acknowledgement shows up.
  const auto& trace = m.host.Trace();
  int inside = 0;
  for (const machine::PortAccess& a : trace) {
    if (a.write && (a.port == 0x3C8 || a.port == 0x3C7)) {
      // An index write must be followed by three data accesses. The counter goes 3, 2, 1, 0, and
      // an acknowledgement on port 0x20 is accepted only once it is back at 0, which is between
      // routines.
      inside = 3;
    } else if (a.port == 0x3C9 && inside > 0) {
      --inside;
    } else {
      ASSERT_FALSE(a.port == 0x20 && inside > 0) << "tick inside a DAC routine";
    }
  }
}

TEST(WaitRetrace, ReturnsOncePerFrameAndAtTheEndOfARetraceInProgress) {
  test::TestMachine m;
  BiosSetVideoMode(0x13);
  // Brings the test to a known point, the end of a retrace, whatever the beam position was before.
  WaitRetrace();
  const size_t framesBefore = m.host.Frames().size();
  const machine::VirtualTime frameStart = m.host.Frames().back().time;
  // Just past the end of that frame's retrace (2 lines of 800 dots).
  const machine::VirtualTime retraceNs = 2 * 800 * 1'000'000'000ull / 25'175'000;
  EXPECT_GE(m.pc.Now(), frameStart + retraceNs);
  // Allows 10 us for the routine to notice the change and return.
  EXPECT_LT(m.pc.Now(), frameStart + retraceNs + 10'000);

  WaitRetrace();
  WaitRetrace();
  EXPECT_EQ(m.host.Frames().size(), framesBefore + 2);

  // Called during a retrace: returns when that one ends, no frame later.
  InPortByteUntil(0x3DA, 0x08, 0x08);
  // Counted once the retrace has begun, so its frame is already included and the wait must add
  // none.
  const size_t framesInRetrace = m.host.Frames().size();
  WaitRetrace();
  EXPECT_EQ(m.host.Frames().size(), framesInRetrace);
  // No frame was added, so the last one is still the frame whose retrace was under way, and the
  // return must come just after that retrace ends.
  EXPECT_LT(m.pc.Now(), m.host.Frames().back().time + retraceNs + 10'000);
}

}  // namespace
