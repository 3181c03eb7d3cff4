// The text of sammalkuu-mod's row trace: notes by name, a period outside the
// player's table as its number.
#include "host/core/song_text.h"

#include <gtest/gtest.h>

namespace {

TEST(SongText, OutOfTableNoteShowsItsPeriod) {
  RowStart row{};
  row.channels = 1;
  row.cellsHeld = true;
  row.cells[0] = {57, 0, 3, 0xC, 0x20};
  EXPECT_NE(host::TraceLine(row).find("| 057 03 C20"), std::string::npos);
  EXPECT_EQ(host::NoteName(1), "C-1");
  EXPECT_EQ(host::NoteName(13), "C-2");
  EXPECT_EQ(host::NoteName(48), "B-4");
}

}  // namespace
