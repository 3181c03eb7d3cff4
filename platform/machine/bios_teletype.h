// The BIOS teletype (INT 10h AH=0Eh) on the text page, and the DOS console
// device above it, through which DOS writes a program's standard output.
//
// Teletype, as the IBM BIOS does it on page 0: BEL (07h) is not shown
// (no speaker here), BS (08h) moves the cursor one column left unless it is
// in the first column, LF (0Ah) moves it one row down, CR (0Dh) to the first
// column; any other byte is written as a character, leaving the cell's
// attribute as it was, and the cursor moves on, to the next row after the
// last column. Moving down from the bottom row scrolls the page up by one
// row; the new bottom row is blanks in the attribute of the cell under the
// cursor, after a wrap the row's first (07h on a screen that a mode set
// cleared). The console device
// expands TAB (09h) to blanks up to the next multiple of 8 columns, as DOS's
// CON does in its cooked mode, and hands every other byte to the teletype.
//
// Facts from the IBM PC AT technical reference (BIOS listing, WRITE_TTY)
// and the MS-DOS programmer's reference (the CON device).
#pragma once

#include <cstdint>

namespace machine {

// The BIOS data area's cursor position of page 0 (0040:0050).
struct CursorPosition {
  uint8_t column;  // 0..79
  uint8_t row;     // 0..24
};

// cells is the page at B800:0000, a character and an attribute byte a cell.
void TeletypeOutput(uint8_t* cells, CursorPosition& cursor, uint8_t byte);
void ConsoleOutput(uint8_t* cells, CursorPosition& cursor, uint8_t byte);

// The CRTC cursor location of a position: the cell counted from B800:0000.
uint16_t CursorLocation(const CursorPosition& cursor);

}  // namespace machine
