#include "host/window/fade_in.h"

#include <gtest/gtest.h>

#include <vector>

namespace host {
namespace {

// The level rises frame by frame from silence over the fade's length,
// across blocks, and leaves the rest as it was.
TEST(FadeInTest, RisesFromSilenceOverItsLengthAcrossBlocks) {
  FadeIn fade;
  EXPECT_FALSE(fade.Active());
  fade.Start(4);
  std::vector<int16_t> first = {1000, -1000, 1000, -1000, 1000, -1000};
  fade.Apply(first.data(), 3);
  EXPECT_EQ(first, (std::vector<int16_t>{0, 0, 250, -250, 500, -500}));
  EXPECT_TRUE(fade.Active());
  std::vector<int16_t> second = {32767, -32768, 32767, -32768};
  fade.Apply(second.data(), 2);
  EXPECT_EQ(second, (std::vector<int16_t>{24575, -24576, 32767, -32768}));
  EXPECT_FALSE(fade.Active());
}

}  // namespace
}  // namespace host
