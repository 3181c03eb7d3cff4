#include "host/core/presentation_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/core/options.h"
#include "host/core/runner.h"
#include "host/memory/memory_host.h"

namespace host {
namespace {

constexpr machine::VirtualTime kSecond = machine::kNanosecondsPerSecond;
constexpr machine::VirtualTime kLingerNs = 5 * kSecond;

TEST(PresentationPartsTest, EachPartIsMarkedAtItsFirstFrame) {
  const machine::MachineConfig config =
      ParseCommandLine(std::vector<std::string_view>{"--clock", "12:34:56"}).options.MachineConfig({});
  const RunTimeline timeline = MeasureTimeline(config, kLingerNs);
  MemoryHost whole(true);
  RunPresentation(config, whole, kLingerNs);
  const std::vector<FrameRecord>& frames = whole.Frames();
  EXPECT_EQ(timeline.lastFrameTime, frames.back().time);

  ASSERT_EQ(timeline.marks.size(), 11u);
  for (size_t i = 0; i < timeline.marks.size(); ++i) {
    SCOPED_TRACE(PartName(timeline.marks[i].part));
    EXPECT_EQ(timeline.marks[i].part, static_cast<PresentationPart>(i));
    if (i > 0) {
      EXPECT_GT(timeline.marks[i].time, timeline.marks[i - 1].time);
    }
  }
  const auto frameAt = [&](PresentationPart part) {
    const machine::VirtualTime t = PartStart(timeline, part);
    const auto it = std::find_if(frames.begin(), frames.end(), [&](const FrameRecord& f) { return f.time == t; });
    EXPECT_NE(it, frames.end());
    return static_cast<size_t>(it - frames.begin());
  };
  // The title is the first frame in mode 13h, the credits the first in text
  // mode again.
  const size_t title = frameAt(PresentationPart::kTitle);
  EXPECT_TRUE(frames[title].graphicsMode);
  EXPECT_FALSE(frames[title - 1].graphicsMode);
  const size_t credits = frameAt(PresentationPart::kCredits);
  EXPECT_FALSE(frames[credits].graphicsMode);
  EXPECT_TRUE(frames[credits - 1].graphicsMode);
  // The pictures: the first frame with the background under the title line.
  const size_t pictures = frameAt(PresentationPart::kPictures);
  const auto below = [&](size_t i) {
    const uint8_t* pixels = whole.FramePixels(i);
    return std::any_of(pixels + 8 * 320, pixels + 64000, [](uint8_t p) { return p != 0; });
  };
  EXPECT_TRUE(below(pictures));
  EXPECT_FALSE(below(pictures - 1));
  // The stages begin at their ticks, 50 a second at the built-in song's
  // tempo: ticks 200, 450, 700, 900 and 1251 of the scene, each within a
  // tick and the frame that shows it.
  const machine::VirtualTime scene = PartStart(timeline, PresentationPart::kScene1);
  const uint64_t ticks[] = {200, 450, 700, 900, 1251};
  for (size_t i = 0; i < std::size(ticks); ++i) {
    const auto part = static_cast<PresentationPart>(static_cast<int>(PresentationPart::kScene2) + int(i));
    SCOPED_TRACE(PartName(part));
    const int64_t late = static_cast<int64_t>(PartStart(timeline, part) - scene) -
                         static_cast<int64_t>(ticks[i] * kSecond / 50);
    EXPECT_GE(late, -20'000'000);
    EXPECT_LE(late, 20'000'000 + 15'000'000);
  }
  EXPECT_EQ(PartAt(timeline, 0), PresentationPart::kSetUp);
  EXPECT_EQ(PartAt(timeline, PartStart(timeline, PresentationPart::kScene3) - 1), PresentationPart::kScene2);
  EXPECT_EQ(PartAt(timeline, PartStart(timeline, PresentationPart::kScene3)), PresentationPart::kScene3);
  EXPECT_EQ(PartAt(timeline, timeline.lastFrameTime), PresentationPart::kCredits);
}

}  // namespace
}  // namespace host
