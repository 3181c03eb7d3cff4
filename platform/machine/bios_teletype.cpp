/*
 * Writes characters into the text page and moves the caller's cursor with them. ConsoleOutput
 * expands tabs and passes everything else to TeletypeOutput, and both line feeds and full rows end
 * in LineFeed, which scrolls at the bottom.
 */
#include "platform/machine/bios_teletype.h"

#include <cstring>

#include "platform/machine/vga_text.h"

namespace machine {

namespace {

constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kBlank = ' ';
constexpr int kTabColumns = 8;
constexpr size_t kRowBytes = kTextColumns * 2;

uint8_t* CellAt(uint8_t* cells, const CursorPosition& cursor) {
  return cells + 2 * CursorLocation(cursor);
}

void LineFeed(uint8_t* cells, CursorPosition& cursor) {
  if (cursor.row + 1 < kTextRows) {
    ++cursor.row;
    return;
  }
  // Taken before the fill below overwrites this cell.
  const uint8_t attribute = CellAt(cells, cursor)[1];
  std::memmove(cells, cells + kRowBytes, kRowBytes * (kTextRows - 1));
  uint8_t* bottom = cells + kRowBytes * (kTextRows - 1);
  for (int column = 0; column < kTextColumns; ++column) {
    bottom[2 * column] = kBlank;
    bottom[2 * column + 1] = attribute;
  }
}

}  // namespace

uint16_t CursorLocation(const CursorPosition& cursor) {
  return static_cast<uint16_t>(cursor.row * kTextColumns + cursor.column);
}

void TeletypeOutput(uint8_t* cells, CursorPosition& cursor, uint8_t byte) {
  switch (byte) {
    case kBell:
      return;
    case kBackspace:
      if (cursor.column > 0) --cursor.column;
      return;
    case kLineFeed:
      LineFeed(cells, cursor);
      return;
    case kCarriageReturn:
      cursor.column = 0;
      return;
    default:
      CellAt(cells, cursor)[0] = byte;
      // The column returns to 0 before the line feed; with column 80 a scroll would read its
      // attribute beyond the row.
      if (++cursor.column == kTextColumns) {
        cursor.column = 0;
        LineFeed(cells, cursor);
      }
  }
}

void ConsoleOutput(uint8_t* cells, CursorPosition& cursor, uint8_t byte) {
  if (byte != kTab) {
    TeletypeOutput(cells, cursor, byte);
    return;
  }
  // Writes at least one blank: column 8 goes on to 16, and from column 79 the wrap to 0 ends the
  // loop.
  do {
    TeletypeOutput(cells, cursor, kBlank);
  } while (cursor.column % kTabColumns != 0);
}

}  // namespace machine
