// The BIOS teletype and the DOS console on a text page: control bytes,
// wrapping, and scrolling at the bottom row.
#include "platform/machine/bios_teletype.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/machine/vga_text.h"

namespace {

using machine::CursorPosition;

// Each test fills a page in plain memory, passes its raw cells and a cursor to the output routine,
// then checks both. The routine moves the cursor in place, so consecutive calls carry on where the
// last one ended. A cell is two bytes, character then attribute, with 80 cells a row: column 79 of
// row 23 has its character at byte 2 * (23 * 80 + 79) = 3838 and its attribute at 3839.
struct Page {
  std::array<uint8_t, machine::kTextPageBytes> cells{};
  Page() {
    for (size_t i = 0; i < cells.size(); i += 2) {
      cells[i] = ' ';
      cells[i + 1] = 0x07;
    }
  }
  uint8_t& Code(int column, int row) { return cells[static_cast<size_t>(2 * (row * 80 + column))]; }
  uint8_t& Attribute(int column, int row) { return cells[static_cast<size_t>(2 * (row * 80 + column) + 1)]; }
};

TEST(BiosTeletypeTest, ControlBytesMoveTheCursorAndCharactersAdvanceIt) {
  struct Case {
    const char* what;
    CursorPosition from;
    uint8_t byte;
    CursorPosition to;
    bool writes;  // the byte lands in the cell at from
  };
  const Case kCases[] = {
      {"carriage return", {5, 3}, 0x0D, {0, 3}, false},
      {"line feed keeps the column", {5, 3}, 0x0A, {5, 4}, false},
      {"backspace", {5, 3}, 0x08, {4, 3}, false},
      {"backspace in the first column", {0, 3}, 0x08, {0, 3}, false},
      {"bell", {5, 3}, 0x07, {5, 3}, false},
      {"a character", {5, 3}, 'x', {6, 3}, true},
      {"code page 437's a with diaeresis", {5, 3}, 0x84, {6, 3}, true},
      {"a character in the last column wraps", {79, 3}, 'x', {0, 4}, true},
      {"a NUL is a character", {5, 3}, 0x00, {6, 3}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Page page;
    // Differs from the 0x07 of the other cells, so a write that reset the attribute to the default
    // would fail the comparison below.
    page.Attribute(c.from.column, c.from.row) = 0x1E;
    Page before = page;
    CursorPosition cursor = c.from;
    machine::TeletypeOutput(page.cells.data(), cursor, c.byte);
    EXPECT_EQ(cursor.column, c.to.column);
    EXPECT_EQ(cursor.row, c.to.row);
    // Indexed by the starting position because the cursor has already moved: in the wrap case the
    // 'x' belongs at column 79 of row 3, not at the new cursor.
    if (c.writes) before.Code(c.from.column, c.from.row) = c.byte;
    EXPECT_EQ(page.cells, before.cells) << "only the character byte changes, the attribute stays";
  }
}

TEST(BiosTeletypeTest, MovingDownFromTheBottomRowScrollsThePageUp) {
  for (const uint8_t byte : {uint8_t{0x0A}, uint8_t{'z'}}) {
    SCOPED_TRACE(testing::Message() << "byte " << int{byte});
    Page page;
    for (int row = 0; row < 25; ++row) {
      // A letter of its own for each row, 'A' to 'Y', makes a one-row shift visible: afterwards
      // row 0 must hold 'B' and row 23 'Y'.
      for (int column = 0; column < 80; ++column) page.Code(column, row) = static_cast<uint8_t>('A' + row);
    }
    // The cell under the cursor when it moves down: after a wrap, the first one.
    page.Attribute(byte == 0x0A ? 3 : 0, 24) = 0x4F;
    CursorPosition cursor = byte == 0x0A ? CursorPosition{3, 24} : CursorPosition{79, 24};
    machine::TeletypeOutput(page.cells.data(), cursor, byte);
    EXPECT_EQ(cursor.row, 24);
    EXPECT_EQ(cursor.column, byte == 0x0A ? 3 : 0);
    // Column 0 keeps its row letter in both cases, whereas the 'z' replaces the one in column 79
    // of the last row.
    for (int row = 0; row < 24; ++row) EXPECT_EQ(page.Code(0, row), 'A' + row + 1) << "row " << row;
    if (byte != 0x0A) {
      EXPECT_EQ(page.Code(79, 23), 'z') << "written before the scroll";
    }
    for (int column = 0; column < 80; ++column) {
      EXPECT_EQ(page.Code(column, 24), ' ');
      EXPECT_EQ(page.Attribute(column, 24), 0x4F) << "the new row takes the cursor cell's attribute";
    }
  }
}

TEST(BiosTeletypeTest, TheConsoleExpandsTabsToTheNextEighthColumn) {
  Page page;
  // A tab that only moved the cursor would leave this character standing.
  page.Code(3, 0) = '#';
  CursorPosition cursor{3, 0};
  machine::ConsoleOutput(page.cells.data(), cursor, 0x09);
  EXPECT_EQ(cursor.column, 8);
  for (int column = 3; column < 8; ++column) EXPECT_EQ(page.Code(column, 0), ' ');
  // From column 8, itself a tab stop, the tab goes on a full eight columns.
  machine::ConsoleOutput(page.cells.data(), cursor, 0x09);
  EXPECT_EQ(cursor.column, 16);
  machine::ConsoleOutput(page.cells.data(), cursor, '\r');
  machine::ConsoleOutput(page.cells.data(), cursor, 'k');
  EXPECT_EQ(page.Code(0, 0), 'k');
  EXPECT_EQ(cursor.column, 1);
}

}  // namespace
