#include "host/record/audio_timeline.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using host::record::AudioTimeline;
using host::record::OutputFramesAt;

struct Collected {
  std::vector<int16_t> samples;
  AudioTimeline timeline{[this](const int16_t* s, size_t frames) { samples.insert(samples.end(), s, s + 2 * frames); }};
  size_t Frames() const { return samples.size() / 2; }
};

machine::AudioBlock Block(const std::vector<int16_t>& samples, uint64_t firstFrame, uint32_t rateHz) {
  return {samples.data(), static_cast<uint32_t>(samples.size() / 2), firstFrame,
          firstFrame * machine::kNanosecondsPerSecond / rateHz, rateHz};
}

TEST(AudioTimeline, OutputFrameOfAVirtualTime) {
  EXPECT_EQ(OutputFramesAt(0), 0u);
  EXPECT_EQ(OutputFramesAt(1'000'000'000), 44100u);
  EXPECT_EQ(OutputFramesAt(11'337), 0u);   // just under half a sample
  EXPECT_EQ(OutputFramesAt(11'338), 1u);   // just over
  // Ten days of virtual time, with no overflow on the way.
  EXPECT_EQ(OutputFramesAt(864'000'000'000'000ull), 864'000ull * 44100);
}

// A block that does not follow the one before lands at its own time; the
// stretch in between is silence, and blocks that follow go on sample for sample.
TEST(AudioTimeline, PlacesBlocksByTimeWithSilenceBetween) {
  Collected out;
  const std::vector<int16_t> a(2 * 100, 7), b(2 * 50, -3);
  out.timeline.Add(Block(a, 441, 44100));   // starts 10 ms after power-on
  out.timeline.Add(Block(b, 541, 44100));   // follows
  out.timeline.Add(Block(a, 1000, 44100));  // after a gap
  out.timeline.Finish();
  ASSERT_EQ(out.Frames(), 1100u);
  const auto at = [&](size_t frame) { return out.samples[2 * frame]; };
  EXPECT_EQ(at(0), 0);
  EXPECT_EQ(at(440), 0);
  EXPECT_EQ(at(441), 7);
  EXPECT_EQ(at(540), 7);
  EXPECT_EQ(at(541), -3);
  EXPECT_EQ(at(590), -3);
  EXPECT_EQ(at(591), 0);
  EXPECT_EQ(at(999), 0);
  EXPECT_EQ(at(1000), 7);
}

// With 32 active voices the card runs at 19293 Hz; its stretch is resampled
// and what comes after it still lands at its own time.
TEST(AudioTimeline, ResamplesAnotherRateAndStaysOnTime) {
  Collected out;
  constexpr uint32_t kSlowHz = 617400 / 32;
  const std::vector<int16_t> slow(2 * kSlowHz / 2, 4000);  // half a second, a constant level
  out.timeline.Add(Block(slow, 0, kSlowHz));
  const std::vector<int16_t> after(2 * 441, 9);
  // The card at 14 voices again, on at the end of that half second.
  machine::AudioBlock next{after.data(), 441, kSlowHz / 2, 500'000'000, 44100};
  out.timeline.Add(next);
  out.timeline.Finish();

  ASSERT_EQ(out.Frames(), 22050u + 441u);
  EXPECT_NEAR(out.samples[2 * 11025], 4000, 40);  // the level survives the resampling
  EXPECT_EQ(out.samples[2 * 22050], 9);
  EXPECT_EQ(out.samples.back(), 9);
}

TEST(AudioTimeline, PadsToALength) {
  Collected out;
  out.timeline.PadTo(10'000);
  out.timeline.PadTo(5);  // never shortens
  EXPECT_EQ(out.Frames(), 10'000u);
  EXPECT_FALSE(out.timeline.ReceivedAny());
}

}  // namespace
