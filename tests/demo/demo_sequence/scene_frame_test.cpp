// One frame of the scene: its ticks and its colour flashes.
#include "demo/demo_sequence.h"

#include <gtest/gtest.h>

#include "demo/demo_sequence/demo_run.h"

namespace {

using namespace test;  // the shared host and readers of these tests

TEST(SceneFrame, TakesEveryTickOnceAndAFrameWithoutTicksMovesNothing) {
  SceneMachine m;
  StartScriptedScene([](uint16_t) -> uint8_t { return 0; });

  // Ticks land inside the frame copies; none may be lost between take and clear.
  uint32_t taken = 0;
  int frames = 0;
  while (totalTicks < 300) {
    RunSceneFrame();
    taken += lastFrameTicks;
    ++frames;
  }
  EXPECT_EQ(taken + frameTicks, totalTicks);
  EXPECT_GT(frames, 300);  // several frames to a tick

  TickHookRemove();
  frameTicks = 0;
  const int16_t first = firstSpriteX;
  const int16_t second = secondSpriteX;
  RunSceneFrame();
  const std::vector<uint8_t> shown(ScreenMemory(), ScreenMemory() + kFrameBufferBytes);
  RunSceneFrame();
  EXPECT_EQ(lastFrameTicks, 0);
  EXPECT_EQ(firstSpriteX, first);
  EXPECT_EQ(secondSpriteX, second);
  EXPECT_EQ(std::memcmp(shown.data(), ScreenMemory(), kFrameBufferBytes), 0);
  EXPECT_EQ(m.work, m.background);  // the work buffer is the background again
  RestoreEmbeddedAssets();
}

TEST(SceneFrame, FlashesSetEntries1To31ToHalfOrFullAtTheirRates) {
  SceneMachine m(TracedConfig());
  for (int i = 0; i < 256; ++i) {
    targetPalette[i] = {static_cast<uint8_t>(i % 32 * 2 + 1), static_cast<uint8_t>(63 - i % 64),
                        static_cast<uint8_t>(i % 64)};
  }
  RandomSeedFromClock();
  totalTicks = 3000;  // past every stage but the sixth
  constexpr int kFrames = 5000;
  m.host.accesses.clear();
  std::vector<size_t> frameEnds;  // accesses recorded at the end of each frame
  for (int f = 0; f < kFrames; ++f) {
    RunSceneFrame();
    frameEnds.push_back(m.host.accesses.size());
  }
  // Where both draws hit in one frame, the entries end at full brightness:
  // the frame's last DAC write is entry 31's blue at its target.
  int bothInAFrame = 0;
  for (size_t f = 0; f < frameEnds.size(); ++f) {
    int flashes = 0;
    const PortAccess* lastData = nullptr;
    for (size_t i = f == 0 ? 0 : frameEnds[f - 1]; i < frameEnds[f]; ++i) {
      const PortAccess& a = m.host.accesses[i].access;
      if (a.write && a.port == 0x3C8 && a.value == 1) ++flashes;
      if (a.write && a.port == 0x3C9) lastData = &a;
    }
    if (flashes < 2) continue;
    ++bothInAFrame;
    ASSERT_NE(lastData, nullptr);
    EXPECT_EQ(lastData->value, targetPalette[31].blue) << "frame " << f;
  }
  EXPECT_GT(bothInAFrame, 0);

  // Each flash writes entries 1..31 in order, all at half or all at full.
  int half = 0;
  int full = 0;
  std::vector<PortAccess> trace;
  for (const RecordingHost::Access& a : m.host.accesses) {
    if (a.access.port == 0x3C8 || a.access.port == 0x3C9) trace.push_back(a.access);
  }
  for (size_t i = 0; i < trace.size(); ++i) {
    if (!(trace[i].write && trace[i].port == 0x3C8)) continue;
    ASSERT_EQ(trace[i].value, 1);
    ASSERT_LE(i + 4 * 31, trace.size());
    bool isHalf = true;
    bool isFull = true;
    for (int e = 1; e <= 31; ++e) {
      const size_t at = i + static_cast<size_t>(4 * (e - 1));
      ASSERT_EQ(trace[at].port, 0x3C8);
      ASSERT_EQ(trace[at].value, e);
      const uint8_t rgb[3] = {targetPalette[e].red, targetPalette[e].green, targetPalette[e].blue};
      for (int c = 0; c < 3; ++c) {
        isHalf = isHalf && trace[at + 1 + static_cast<size_t>(c)].value == rgb[c] >> 1;
        isFull = isFull && trace[at + 1 + static_cast<size_t>(c)].value == rgb[c];
      }
    }
    ASSERT_TRUE(isHalf || isFull);
    (isHalf ? half : full) += 1;
    i += 4 * 31 - 1;
  }
  // One in 20 and one in 50 frames on average.
  EXPECT_GT(half, kFrames / 20 * 3 / 4);
  EXPECT_LT(half, kFrames / 20 * 5 / 4);
  EXPECT_GT(full, kFrames / 50 * 6 / 10);
  EXPECT_LT(full, kFrames / 50 * 14 / 10);
}

}  // namespace
