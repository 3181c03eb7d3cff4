// The scene loop against a scripted song: when the scene ends.
#include "demo/demo_sequence.h"

#include <gtest/gtest.h>

#include "demo/demo_sequence/demo_run.h"

namespace {

using namespace test;  // the shared host and readers of these tests


struct EndCase {
  const char* name;
  uint8_t (*script)(uint16_t);
  uint16_t endTick;
};

const EndCase kEndCases[] = {
    // Row 63 all along: the clock alone holds the scene to tick 1501.
    {"row63Always", [](uint16_t) -> uint8_t { return 63; }, 1501},
    // Rows 62 and 63 early, then other rows past 1500: the row alone ends nothing.
    {"row62Late",
     [](uint16_t t) -> uint8_t {
       if (t < 1500) return t % 2 == 0 ? 62 : 63;
       return t < 1600 ? 5 : 62;
     },
     1600},
    {"row63AtOnce", [](uint16_t t) -> uint8_t { return t <= 1730 ? 61 : 63; }, 1731},
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class SceneEnd : public ::testing::TestWithParam<EndCase> {};


TEST_P(SceneEnd, EndsAtTheFirstFrameAfterTick1500ThatSeesRow62OrMore) {
  SceneMachine m;
  StartScriptedScene(GetParam().script);
  RunSceneLoop();
  TickHookRemove();
  RestoreEmbeddedAssets();
  // A frame takes a few milliseconds and a tick 20: the loop sees the row
  // change at the end of the frame in which it happened.
  EXPECT_EQ(totalTicks, GetParam().endTick);
  EXPECT_GE(currentRow, 62);
}

INSTANTIATE_TEST_SUITE_P(Rows, SceneEnd, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
