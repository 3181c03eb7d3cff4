// The sequencer: which call starts which row of which order entry.
#include <gtest/gtest.h>

#include "player/player_rig.h"

namespace test {
namespace {

using Sequencer = PlayerRig;

struct Position {
  uint8_t order;
  uint8_t row;
  bool operator==(const Position&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Position& p) {
  return out << "(" << int(p.order) << ", " << int(p.row) << ")";
}

Position Now() { return {currentOrder, currentRow}; }

// Goes to the last tick of the row before (order, row), so that the next call
// starts that row.
void Before(uint8_t order, uint8_t row) {
  currentOrder = nextOrder = order;
  currentRow = nextRow = static_cast<uint8_t>(row - 1);
  tick = speed;
}

TEST_F(Sequencer, RowsStartEverySpeedTicks) {
  for (int row = 0; row < 3; ++row) Put(row, 0, NoteCell(13, 1));
  std::vector<int> startCalls;
  std::vector<int> rows;
  for (int call = 1; call <= 13; ++call) {
    const std::vector<VoiceOp> ops = Ticks(1);
    if (!Values(ops, VoiceOp::kPan, 1).empty()) startCalls.push_back(call);
    rows.push_back(currentRow);
  }
  EXPECT_EQ(startCalls, (std::vector<int>{1, 7, 13}));
  EXPECT_EQ(rows, (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2}));
}

TEST_F(Sequencer, SpeedOneStartsARowOnEveryCall) {
  speed = 1;
  for (int row = 0; row < 4; ++row) {
    Ticks(1);
    EXPECT_EQ(currentRow, row);
    EXPECT_EQ(tick, 1);
  }
}

TEST_F(Sequencer, OrderEntriesFollowAndWrap) {
  const struct {
    uint8_t length;
    Position from;
    Position next;
  } cases[] = {
      {3, {0, 63}, {1, 0}},
      {3, {2, 63}, {0, 0}},
      {1, {0, 63}, {0, 0}},  // one entry, played over and over
  };
  for (const auto& c : cases) {
    songLength = c.length;
    speed = 6;
    Before(c.from.order, c.from.row);
    Ticks(1);
    EXPECT_EQ(Now(), c.from);
    Ticks(5);
    EXPECT_EQ(Now(), c.from);
    Ticks(1);
    EXPECT_EQ(Now(), c.next) << "song length " << int(c.length);
    EXPECT_EQ(tick, 1);
  }
}

TEST_F(Sequencer, APatternBreakShowsItsTargetFromTheSecondTick) {
  songLength = 4;
  orders[2] = 1;
  patterns[1] = &secondPattern;
  secondPattern.cells[10][0] = EffectCell(0xD, 0x16);
  Put(16, 1, NoteCell(13, 1));  // entry 3 plays pattern 0
  Before(2, 10);
  std::vector<Position> positions;
  std::vector<int> startCalls;
  for (int call = 1; call <= 13; ++call) {
    if (!Values(Ticks(1), VoiceOp::kPan, 2).empty()) startCalls.push_back(call);
    positions.push_back(Now());
  }
  const Position breakRow = {2, 10};
  const Position target = {3, 16};
  EXPECT_EQ(positions, (std::vector<Position>{breakRow, target, target, target, target, target,
                                              target, target, target, target, target, target,
                                              {3, 17}}));
  EXPECT_EQ(startCalls, std::vector<int>{7});
}

TEST_F(Sequencer, ABreakToRowSixtyFourGoesOnPastItsTarget) {
  songLength = 3;
  Put(10, 0, EffectCell(0xD, 0x64));
  Before(0, 10);
  Ticks(2);
  EXPECT_EQ(Now(), (Position{1, 64}));
  Ticks(4);
  EXPECT_EQ(Now(), (Position{1, 64}));
  Ticks(1);
  EXPECT_EQ(Now(), (Position{2, 0}));
  EXPECT_EQ(tick, 1);
}

TEST_F(Sequencer, AJumpPastTheSongsEnd) {
  // Entry 2 lies past the song but below patternCount; it names pattern 1,
  // whose row 0 has a note on channel 1.
  songLength = 2;
  patternCount = 3;
  orders[2] = 1;
  patterns[1] = &secondPattern;
  secondPattern.cells[0][1] = NoteCell(13, 1);
  Put(5, 0, EffectCell(0xB, 2));

  // Speed 2: entry 0 with the target's row, before any row of entry 2 starts.
  speed = 2;
  Before(0, 5);
  EXPECT_TRUE(Ticks(3).empty());
  EXPECT_EQ(Now(), (Position{0, 0}));
  EXPECT_EQ(tick, 1);

  // Speed 1: row 0 of entry 2 plays once, then row 1 of entry 0.
  speed = 1;
  Before(0, 5);
  Ticks(1);
  const std::vector<VoiceOp> ops = Ticks(1);
  EXPECT_EQ(Now(), (Position{2, 0}));
  EXPECT_FALSE(Values(ops, VoiceOp::kPan, 2).empty());
  Ticks(1);
  EXPECT_EQ(Now(), (Position{0, 1}));
}

TEST_F(Sequencer, SpeedZeroHalts) {
  songLength = 2;
  Put(0, 0, EffectCell(0xF, 0));
  Put(0, 1, NoteCell(13, 1, 1, 0x10));  // its slide would act from tick 1
  Put(0, 2, EffectCell(0xD, 0x05));
  Put(1, 3, NoteCell(13, 1));
  const std::vector<VoiceOp> first = Ticks(1);
  EXPECT_FALSE(first.empty());
  EXPECT_TRUE(Ticks(50).empty());
  // The break that was pending still moves the position.
  EXPECT_EQ(Now(), (Position{1, 5}));
  EXPECT_EQ(tick, 1);
}

TEST_F(Sequencer, NoPatternBlockReadsAsEmptyRows) {
  // A load that failed leaves the order entries naming blocks that are not held.
  patterns[0] = nullptr;
  orders[0] = 5;
  speed = 1;
  EXPECT_TRUE(Ticks(200).empty());
  EXPECT_EQ(Now(), (Position{0, 200 % 64 - 1}));
}

}  // namespace
}  // namespace test
