/*
 * Checks random draws for repeatability per start time, range, coverage and evenness. The first
 * two tests seed from the machine's clock by way of Draws; the last seeds a generator directly and
 * needs no machine.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/machine/pcg32.h"
#include "support/test_machine.h"

namespace {

std::vector<uint16_t> Draws(const DosTime& start, uint16_t n, int count) {
  machine::MachineConfig config = test::DefaultTestConfig();
  config.startTime = start;
  test::TestMachine t(config);
  RandomSeedFromClock();
  std::vector<uint16_t> draws;
  for (int i = 0; i < count; ++i) draws.push_back(RandomBelow(n));
  return draws;
}

TEST(RandomTest, SeededFromTheTimeOfDay) {
  EXPECT_EQ(Draws({12, 34, 56, 0}, 1000, 20), Draws({12, 34, 56, 0}, 1000, 20));
  EXPECT_NE(Draws({12, 34, 56, 0}, 1000, 20), Draws({12, 34, 56, 5}, 1000, 20));
}

TEST(RandomTest, StaysInRangeAndReachesEveryValue) {
  for (const int count : {1, 2, 20, 50, 65535}) {
    const auto n = static_cast<uint16_t>(count);
    const std::vector<uint16_t> draws = Draws({1, 2, 3, 4}, n, 5000);
    std::vector<bool> seen(n, false);
    for (uint16_t d : draws) {
      ASSERT_LT(d, n);
      seen[d] = true;
    }
    // 5000 draws give each of 50 values about 100 hits but cannot reach all 65535, so the largest
    // range is checked for bounds only.
    if (n <= 50) {
      for (uint16_t v = 0; v < n; ++v) EXPECT_TRUE(seen[v]) << v << " of " << n;
    }
  }
}

TEST(RandomTest, DrawsAreUniform) {
  // 3 does not divide 2^32: plain "% 3" would favour 0 very slightly; here
  // each residue gets a third of 60000 within five standard deviations.
  machine::Pcg32 generator;
  generator.Seed(4529600);
  std::array<int, 3> counts{};
  for (int i = 0; i < 60000; ++i) ++counts[generator.Below(3)];
  // One count's standard deviation is sqrt(60000 x 1/3 x 2/3), about 115.
  for (int c : counts) EXPECT_NEAR(c, 20000, 5 * 115);
  EXPECT_EQ(generator.Below(0), 0u);
}

}  // namespace
