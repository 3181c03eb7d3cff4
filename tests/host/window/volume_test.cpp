#include "host/window/volume.h"

#include <gtest/gtest.h>

#include <vector>

namespace host {
namespace {

std::vector<int16_t> Scaled(const Volume& volume, std::vector<int16_t> samples) {
  volume.Apply(samples.data(), samples.size());
  return samples;
}

TEST(VolumeTest, StepsOf3DbBetweenItsLimits) {
  Volume volume;
  EXPECT_EQ(volume.Describe(), "volume 0 dB");
  const std::vector<int16_t> full = {0, 1000, -1000, 32767, -32768};
  EXPECT_EQ(Scaled(volume, full), full);  // untouched at 0 dB

  volume.Softer();
  volume.Softer();
  EXPECT_EQ(volume.LevelDb(), -6);
  EXPECT_EQ(volume.Describe(), "volume -6 dB");
  // -6 dB is a gain of 0.501.
  EXPECT_EQ(Scaled(volume, {1000, -1000, 32767}), (std::vector<int16_t>{501, -501, 16422}));

  for (int i = 0; i < 40; ++i) volume.Softer();
  EXPECT_EQ(volume.LevelDb(), Volume::kLowestDb);
  for (int i = 0; i < 40; ++i) volume.Louder();
  EXPECT_EQ(volume.LevelDb(), Volume::kHighestDb);
  EXPECT_EQ(volume.Describe(), "volume +12 dB");
  // Louder than the card clips instead of wrapping round.
  EXPECT_EQ(Scaled(volume, {1000, 20000, -20000}), (std::vector<int16_t>{3981, 32767, -32768}));
}

// --volume: the keys go on from the level the run started at.
TEST(VolumeTest, StartsAtItsGivenLevelWithinTheLimits) {
  Volume volume(-7);
  EXPECT_EQ(volume.Describe(), "volume -7 dB");
  EXPECT_EQ(Scaled(volume, {1000}), (std::vector<int16_t>{447}));
  volume.Louder();
  EXPECT_EQ(volume.LevelDb(), -4);
  EXPECT_EQ(Volume(Volume::kHighestDb + 1).LevelDb(), Volume::kHighestDb);
  EXPECT_EQ(Volume(-100).LevelDb(), Volume::kLowestDb);
}

TEST(VolumeTest, MuteSilencesAndAStepEndsIt) {
  Volume volume;
  volume.Softer();
  volume.ToggleMute();
  EXPECT_EQ(volume.Describe(), "muted");
  EXPECT_EQ(Scaled(volume, {1000, -5}), (std::vector<int16_t>{0, 0}));
  volume.ToggleMute();
  EXPECT_EQ(volume.Describe(), "volume -3 dB");
  volume.ToggleMute();
  volume.Louder();  // a step ends the mute, from the level it had
  EXPECT_FALSE(volume.Muted());
  EXPECT_EQ(volume.LevelDb(), 0);
}

}  // namespace
}  // namespace host
