#include "demo/demo_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "assets/embedded_assets.h"
#include "demo/program_image.h"
#include "demo/screen.h"
#include "demo/tick_hook.h"
#include "host/core/memory_host.h"
#include "platform/machine/pic8259.h"
#include "platform/machine/vga.h"
#include "platform/bios.h"
#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/ports.h"
#include "platform/random.h"
#include "platform/video.h"
#include "player/player_state.h"
#include "support/test_machine.h"

namespace {

using machine::PortAccess;
using machine::VirtualTime;

constexpr uint8_t kPresetPicMask = 0xB8;  // keyboard (bit 1) and timer (bit 0) open

const std::string kCredits =
    "\r\n"
    "sammalkuu vallitta - syd\x84mell\x84\r\n"
    "loving code by zuvo\r\n"
    "caring music by umo\r\n"
    "happy graphics by zuvo\r\n"
    "\r\n"
    "tes loves kopu\r\n"
    "\r\n";

using Rgb = std::array<uint8_t, 3>;
using Colours = std::array<uint8_t, 768>;

Rgb Entry(const Colours& palette, int i) {
  return {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
}

// The in-memory host keeps the run's standard output and sound; beside it
// this sink keeps a narrower record, so that a whole run can be checked
// without holding every retrace poll or hashing every pixel: the palette of
// each frame, the accesses to the PIC, PIT and DAC ports with their place
// among all accesses, and each end of a retrace that the status polls saw
// (one per WaitRetrace) with the frame it ended.
class RecordingHost final : public machine::HostSink {
 public:
  struct Frame {
    uint64_t number;
    VirtualTime time;
    bool graphics;
    Colours palette;
  };
  struct Access {
    uint64_t index;  // among all port accesses of the machine
    PortAccess access;
  };

  void OnFrame(const machine::VgaFrame& frame) override {
    Frame f{frame.number, frame.time, frame.graphicsMode, {}};
    std::memcpy(f.palette.data(), frame.palette, 768);
    frames.push_back(f);
    lastPixels_.assign(frame.pixels, frame.pixels + kFrameBufferBytes);
    if (keepEveryFrame != 0 && (frames.size() - 1) % keepEveryFrame == 0) {
      keptFrames[frames.size() - 1] = lastPixels_;
    }
  }
  void OnAudio(const machine::AudioBlock& block) override { memory.OnAudio(block); }
  bool OnStdout(const uint8_t* bytes, size_t count) override {
    return memory.OnStdout(bytes, count);
  }
  void OnPortAccess(const PortAccess& a) override {
    const uint64_t index = accessCount++;
    if (a.port == 0x3DA && !a.write) {
      const bool inRetrace = (a.value & 0x08) != 0;
      if (inRetrace != inRetrace_ && !inRetrace) {
        waitFrames.push_back(frames.size() - 1);
        if (keepWaitPixels.count(waitFrames.size() - 1) != 0) {
          keptPixels[waitFrames.size() - 1] = lastPixels_;
        }
      }
      inRetrace_ = inRetrace;
      return;
    }
    const bool kept = a.port == 0x20 || a.port == 0x21 || a.port == 0x40 || a.port == 0x43 ||
                      (a.port >= 0x3C7 && a.port <= 0x3C9);
    if (kept) accesses.push_back({index, a});
  }

  host::MemoryHost memory;
  std::vector<Frame> frames;
  std::vector<Access> accesses;
  uint64_t accessCount = 0;
  std::vector<size_t> waitFrames;                     // for each WaitRetrace, its retrace's frame
  std::set<size_t> keepWaitPixels;                    // wait numbers whose frame to keep
  std::map<size_t, std::vector<uint8_t>> keptPixels;  // by wait number
  size_t keepEveryFrame = 0;                          // also keep every n-th frame
  std::map<size_t, std::vector<uint8_t>> keptFrames;  // by frame number

 private:
  bool inRetrace_ = false;
  std::vector<uint8_t> lastPixels_;
};

void DumpFrame(const char* name, const std::vector<uint8_t>& pixels, const Colours& palette) {
  const char* dir = std::getenv("SAMMALKUU_DEMO_FRAMES");
  const std::string path = std::string(dir) + "/" + name + ".ppm";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fprintf(f, "P6\n320 200\n255\n");
  for (uint8_t p : pixels) {
    for (int c = 0; c < 3; ++c) std::fputc(palette[3 * p + c] * 255 / 63, f);
  }
  std::fclose(f);
}

struct WholeRun {
  explicit WholeRun(const machine::MachineConfig& config) : pc(config, host) {}
  RecordingHost host;
  machine::Machine pc;
};

machine::MachineConfig TracedConfig() {
  machine::MachineConfig config = test::DefaultTestConfig();
  config.tracePorts = true;
  return config;
}

// Sets the PIC mask the program finds, then runs the program afresh.
machine::RunResult RunWithPresetMask(WholeRun& run) {
  {
    machine::CurrentMachine current(run.pc);
    OutPortByte(0x21, kPresetPicMask);
  }
  run.host.accesses.clear();
  run.host.accessCount = 0;
  return machine::RunProgram(run.pc, LoadProgramImage, Main);
}

uint8_t PicMask(machine::Machine& pc) { return pc.Pic().Imr(); }
bool InTextMode(machine::Machine& pc) { return pc.Video().Mode() == machine::VgaMode::kText80x25; }

// The keyboard is masked by the run's first two port accesses and unmasked
// by its last one, and stays masked in between.
void ExpectKeyboardMaskedForTheWholeRun(const RecordingHost& host) {
  ASSERT_GE(host.accesses.size(), 3u);
  const auto& first = host.accesses[0];
  const auto& second = host.accesses[1];
  const auto& last = host.accesses.back();
  EXPECT_EQ(first.index, 0u);
  EXPECT_EQ(first.access.port, 0x21);
  EXPECT_FALSE(first.access.write);
  EXPECT_EQ(second.index, 1u);
  EXPECT_EQ(second.access.port, 0x21);
  EXPECT_TRUE(second.access.write);
  EXPECT_EQ(second.access.value, kPresetPicMask | 0x02);
  EXPECT_EQ(last.index, host.accessCount - 1);
  EXPECT_EQ(last.access.port, 0x21);
  EXPECT_TRUE(last.access.write);
  EXPECT_EQ(last.access.value, kPresetPicMask);
  for (size_t i = 2; i + 1 < host.accesses.size(); ++i) {
    const PortAccess& a = host.accesses[i].access;
    if (a.port == 0x21 && a.write) {
      EXPECT_NE(a.value & 0x02, 0) << "unmasked at access " << i;
    }
  }
}

Colours PristineTargetPalette() {
  RestoreEmbeddedAssets();
  Colours c;
  std::memcpy(c.data(), firstPicture + kRixPaletteOffset, 768);
  return c;
}

uint8_t Half(uint8_t v) { return static_cast<uint8_t>(v >> 1); }

// One whole run, shared by the tests that look at its parts.
class WholeRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    target = PristineTargetPalette();
    run = new WholeRun(TracedConfig());
    constexpr size_t kKeep[] = {100, 230, 280, 300, 340, 380, 430, 560, 600, 690};
    run->host.keepWaitPixels.insert(std::begin(kKeep), std::end(kKeep));
    run->host.keepEveryFrame = 25;
    result = RunWithPresetMask(*run);
    endTicks = totalTicks;
    endRow = currentRow;
    // Rewritten in place by the run: now a plain pixel block.
    std::memcpy(secondPixels, secondPicture, kFrameBufferBytes);
    std::memcpy(firstPixels, firstPicture, kFrameBufferBytes);
    RestoreEmbeddedAssets();
  }
  static void TearDownTestSuite() {
    DumpKeptFrames();
    delete run;
    run = nullptr;
  }

  // For looking at, not a check: with SAMMALKUU_DEMO_FRAMES naming a
  // directory, the kept frames of every phase go there as PPM files.
  static void DumpKeptFrames() {
    if (std::getenv("SAMMALKUU_DEMO_FRAMES") == nullptr || Waits().size() < 425) return;
    for (const auto& [w, pixels] : Host().keptPixels) {
      DumpFrame(("wait" + std::to_string(w)).c_str(), pixels, WaitPalette(w));
    }
    for (const auto& [f, pixels] : Host().keptFrames) {
      if (f < SceneFirst() || f >= SceneEnd() || f % 100 != 0) continue;
      DumpFrame(("scene" + std::to_string(f)).c_str(), pixels, Host().frames[f].palette);
    }
  }

  static const RecordingHost& Host() { return run->host; }
  static const std::vector<size_t>& Waits() { return run->host.waitFrames; }
  static const Colours& WaitPalette(size_t wait) {
    return Host().frames[Waits().at(wait)].palette;
  }
  // The scene's frames lie between the last wait of the dim and the first of
  // the dedication.
  static size_t SceneFirst() { return Waits().at(423) + 1; }
  static size_t SceneEnd() { return Waits().at(424); }

  static void CheckWaits();
  static void CheckTitle();
  static void CheckBackground();
  static void CheckScene();
  static void CheckDedication();

  static WholeRun* run;
  static machine::RunResult result;
  static Colours target;
  static uint16_t endTicks;
  static uint8_t endRow;
  static uint8_t firstPixels[kFrameBufferBytes];
  static uint8_t secondPixels[kFrameBufferBytes];
};

WholeRun* WholeRunTest::run = nullptr;
machine::RunResult WholeRunTest::result = {};
Colours WholeRunTest::target = {};
uint16_t WholeRunTest::endTicks = 0;
uint8_t WholeRunTest::endRow = 0;
uint8_t WholeRunTest::firstPixels[kFrameBufferBytes];
uint8_t WholeRunTest::secondPixels[kFrameBufferBytes];

TEST_F(WholeRunTest, EndsWithExitCode0TheCreditsAndTheMaskAsFound) {
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_FALSE(result.stoppedByHost);
  EXPECT_EQ(Host().memory.Stdout(), kCredits);
  EXPECT_EQ(PicMask(run->pc), kPresetPicMask);
  ExpectKeyboardMaskedForTheWholeRun(Host());
  EXPECT_EQ(run->pc.HeapBytesInUse(), 0u);
  EXPECT_TRUE(InTextMode(run->pc));
  // The scene ran past tick 1500 and ended on row 62 or 63.
  EXPECT_GT(endTicks, 1500);
  EXPECT_GE(endRow, 62);
}

// 424 waits before the scene and 379 after it, one frame each.
void WholeRunTest::CheckWaits() {
  const std::vector<size_t>& waits = Waits();
  ASSERT_EQ(waits.size(), 803u);
  for (size_t w = 0; w < waits.size(); ++w) {
    ASSERT_TRUE(Host().frames[waits[w]].graphics) << "wait " << w;
    if (w > 0 && w != 424) {
      ASSERT_EQ(waits[w], waits[w - 1] + 1) << "wait " << w;
    }
  }
  ASSERT_GT(SceneEnd(), SceneFirst());
}

// The title stands for 201 frames, then fades in 64 steps.
void WholeRunTest::CheckTitle() {
  ASSERT_EQ(Waits().size(), 803u);
  for (size_t w = 0; w < 201; ++w) {
    ASSERT_EQ(Entry(WaitPalette(w), 10), (Rgb{50, 20, 30})) << w;
  }
  for (int k = 1; k <= 64; ++k) {
    const Rgb expected = {static_cast<uint8_t>(std::max(50 - k, 0)),
                          static_cast<uint8_t>(std::max(20 - k, 0)),
                          static_cast<uint8_t>(std::max(30 - k, 0))};
    ASSERT_EQ(Entry(WaitPalette(200 + k), 10), expected) << "title fade step " << k;
  }
  EXPECT_EQ(Entry(WaitPalette(249), 10), (Rgb{1, 0, 0}));
  EXPECT_EQ(Entry(WaitPalette(250), 10), (Rgb{0, 0, 0}));  // black after 50 steps

  // The line alone in the top-left corner.
  const std::vector<uint8_t>& title = Host().keptPixels.at(100);
  int lit = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint8_t p = title[static_cast<size_t>(320 * y + x)];
      ASSERT_TRUE(p == 0 || (p == 10 && x < 18 * 8 && y < 8)) << x << "," << y;
      lit += p == 10;
    }
  }
  EXPECT_GT(lit, 100);
}

// The background fades in, dims and jumps to full colour.
void WholeRunTest::CheckBackground() {
  ASSERT_EQ(Waits().size(), 803u);
  // Fade in of entries 0..100 from black; the rest stay black.
  for (int k = 1; k <= 64; ++k) {
    const Colours& p = WaitPalette(264 + static_cast<size_t>(k));
    for (int i = 0; i < 256; ++i) {
      for (int c = 0; c < 3; ++c) {
        const int expected = i <= 100 ? std::min<int>(k, target[3 * i + c]) : 0;
        ASSERT_EQ(p[3 * i + c], expected) << "fade in step " << k << " entry " << i;
      }
    }
  }
  for (size_t w = 329; w < 360; ++w) {
    ASSERT_EQ(std::memcmp(WaitPalette(w).data(), target.data(), 101 * 3), 0) << w;
  }
  // Dim of entries 1..100 to half; entry 0 keeps its full colour.
  for (int k = 1; k <= 64; ++k) {
    const Colours& p = WaitPalette(359 + static_cast<size_t>(k));
    for (int c = 0; c < 3; ++c) ASSERT_EQ(p[c], target[c]) << "entry 0 at dim step " << k;
    for (int i = 1; i <= 100; ++i) {
      for (int c = 0; c < 3; ++c) {
        const int full = target[3 * i + c];
        ASSERT_EQ(p[3 * i + c], std::max(full - k, full >> 1)) << "dim " << k << " entry " << i;
      }
    }
  }
  // The first frame of the scene has every entry at full colour but the
  // flashing 1..31.
  const Colours& first = Host().frames[SceneFirst()].palette;
  EXPECT_EQ(Entry(first, 0), Entry(target, 0));
  EXPECT_EQ(std::memcmp(first.data() + 96, target.data() + 96, 768 - 96), 0);

  // The second picture's corner at (50, 10) on a field of colour 0.
  const std::vector<uint8_t>& background = Host().keptPixels.at(340);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool inside = x >= 50 && x < 260 && y >= 10 && y < 150;
      const uint8_t expected = inside ? secondPixels[320 * (y - 10) + (x - 50)] : 0;
      ASSERT_EQ(background[static_cast<size_t>(320 * y + x)], expected) << x << "," << y;
    }
  }
}

// The scene lasts past tick 1500, with flashes and sprites.
void WholeRunTest::CheckScene() {
  ASSERT_EQ(Waits().size(), 803u);
  const auto& frames = Host().frames;
  const VirtualTime start = frames[SceneFirst()].time;
  EXPECT_GE(frames[SceneEnd() - 1].time - start, 29'900'000'000ull);
  int halfFrames = 0;
  for (size_t f = SceneFirst(); f < SceneEnd(); ++f) {
    const Colours& p = frames[f].palette;
    ASSERT_EQ(std::memcmp(p.data() + 96, target.data() + 96, 768 - 96), 0) << "frame " << f;
    ASSERT_EQ(Entry(p, 0), Entry(target, 0));
    for (int i = 1; i <= 31; ++i) {
      const Rgb full = Entry(target, i);
      const Rgb half = {Half(full[0]), Half(full[1]), Half(full[2])};
      ASSERT_TRUE(Entry(p, i) == full || Entry(p, i) == half) << "frame " << f << " entry " << i;
    }
    if (Entry(p, 1) != Entry(target, 1)) ++halfFrames;
  }
  EXPECT_GT(halfFrames, 0);

  // In stage 1 (the first 4 s) only sprite A, somewhere in x 110..193,
  // y 46..159, stands on the background; from tick 1251 (25 s) the third
  // sprite stands whole at (125, 60).
  int stageOneFrames = 0;
  int stageSixFrames = 0;
  for (const auto& [f, pixels] : Host().keptFrames) {
    if (f < SceneFirst() || f >= SceneEnd()) continue;
    const VirtualTime at = frames[f].time - start;
    if (at > 100'000'000 && at < 3'500'000'000) {
      ++stageOneFrames;
      bool spriteSeen = false;
      for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
          const bool inside = x >= 50 && x < 260 && y >= 10 && y < 150;
          const uint8_t ground = inside ? secondPixels[320 * (y - 10) + (x - 50)] : 0;
          const uint8_t p = pixels[static_cast<size_t>(320 * y + x)];
          if (x >= 110 && x < 194 && y >= 46 && y < 160) {
            spriteSeen = spriteSeen || p != ground;
          } else {
            ASSERT_EQ(p, ground) << "frame " << f << " at " << x << "," << y;
          }
        }
      }
      EXPECT_TRUE(spriteSeen) << "frame " << f;
    }
    if (at > 25'500'000'000) {
      ++stageSixFrames;
      const SpriteRect& r = spriteRects[4];
      for (int y = r.y1; y < r.y2; ++y) {
        for (int x = r.x1; x < r.x2; ++x) {
          const uint8_t s = firstPixels[320 * y + x];
          const uint8_t p = pixels[static_cast<size_t>(320 * (y - r.y1 + 60) + (x - r.x1 + 125))];
          if (s != 0) {
            ASSERT_EQ(p, s) << "frame " << f << " at " << x << "," << y;
          }
        }
      }
    }
  }
  EXPECT_GT(stageOneFrames, 0);
  EXPECT_GT(stageSixFrames, 0);
}

// The dedication fades in and out on a cleared screen.
void WholeRunTest::CheckDedication() {
  ASSERT_EQ(Waits().size(), 803u);
  for (size_t w = 424; w < 515; ++w) ASSERT_EQ(Entry(WaitPalette(w), 10), (Rgb{0, 0, 0})) << w;
  for (int i = 0; i < 64; ++i) {
    const Rgb expected = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 2),
                          static_cast<uint8_t>(i >> 1)};
    ASSERT_EQ(Entry(WaitPalette(515 + static_cast<size_t>(i)), 10), expected) << "up " << i;
  }
  for (size_t w = 579; w < 670; ++w) {
    ASSERT_EQ(Entry(WaitPalette(w), 10), (Rgb{63, 15, 31})) << w;
  }
  // Down in 64 steps with a wait on the even ones only.
  for (int j = 0; j < 32; ++j) {
    const int i = 62 - 2 * j;
    const Rgb expected = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 2),
                          static_cast<uint8_t>(i >> 1)};
    ASSERT_EQ(Entry(WaitPalette(670 + static_cast<size_t>(j)), 10), expected) << "down " << i;
  }
  for (size_t w = 702; w < 803; ++w) ASSERT_EQ(Entry(WaitPalette(w), 10), (Rgb{0, 0, 0})) << w;

  // The 28 characters at (45, 80), nothing else.
  const std::vector<uint8_t>& dedication = Host().keptPixels.at(600);
  int lit = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint8_t p = dedication[static_cast<size_t>(320 * y + x)];
      if (p == 10) {
        ++lit;
        ASSERT_TRUE(x >= 45 && x < 45 + 28 * 8 && y >= 80 && y < 88) << x << "," << y;
      } else {
        ASSERT_EQ(p, 0) << x << "," << y;
      }
    }
  }
  EXPECT_GT(lit, 100);
}

TEST_F(WholeRunTest, PhasesComeInOrderWithTheirFrameCounts) {
  CheckWaits();
  if (HasFatalFailure()) return;
  const struct {
    const char* phase;
    void (*check)();
  } phases[] = {{"title", CheckTitle},
                {"background", CheckBackground},
                {"scene", CheckScene},
                {"dedication", CheckDedication}};
  for (const auto& p : phases) {
    SCOPED_TRACE(p.phase);
    p.check();
  }
}

// A scene frame composed from pictures in which each sprite rectangle has its
// own colour, so that a frame tells which sprite went where.
constexpr uint8_t kRectColour[kSpriteRectCount] = {10, 11, 12, 13, 14};

int Width(int r) { return spriteRects[r].x2 - spriteRects[r].x1; }
int Height(int r) { return spriteRects[r].y2 - spriteRects[r].y1; }

class SceneStages : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDemoSequenceData();
    ResetTickHookData();
    ResetPlayerStateData();
    std::memset(firstPicture, 0, sizeof firstPicture);
    std::memset(secondPicture, 0, sizeof secondPicture);
    for (int r = 0; r < kSpriteRectCount; ++r) {
      uint8_t* picture = r == 3 ? secondPicture : firstPicture;
      const SpriteRect& s = spriteRects[r];
      for (int y = s.y1; y < s.y2; ++y) {
        for (int x = s.x1; x < s.x2; ++x) picture[320 * y + x] = kRectColour[r];
      }
    }
    work.assign(kFrameBufferBytes, 0);
    background.assign(kFrameBufferBytes, 0);
    workBuffer = work.data();
    backgroundBuffer = background.data();
  }
  void TearDown() override { RestoreEmbeddedAssets(); }

  void Compose(uint16_t t, uint16_t elapsed, uint8_t row, uint8_t fill = 0) {
    std::fill(work.begin(), work.end(), fill);
    totalTicks = t;
    lastFrameTicks = elapsed;
    currentRow = row;
    ComposeSceneStages();
  }
  int Count(int r) const {
    return static_cast<int>(std::count(work.begin(), work.end(), kRectColour[r]));
  }
  uint8_t At(int x, int y) const { return work[static_cast<size_t>(320 * y + x)]; }

  test::TestMachine m;
  std::vector<uint8_t> work;
  std::vector<uint8_t> background;
};

struct Placed {
  int rect;  // -1: none
  int x;
  int y;
};

struct StageCase {
  uint16_t t;
  uint16_t elapsed;
  uint8_t row;
  int16_t firstBefore, secondBefore;
  int16_t firstAfter, secondAfter;
  bool behind;         // drawn with BlitBehind
  Placed sprites[2];   // wholly visible ones
};

// Positions are chosen so that no two sprites overlap and each drawn one lies
// wholly on the screen; a sprite B at x 318 or more is not drawn at all.
const StageCase kStageCases[] = {
    {0, 0, 0, 110, 0, 110, 380, false, {{0, 110, 50}, {-1, 0, 0}}},
    {199, 5, 4, 110, 0, 110, 380, false, {{0, 110, 46}, {-1, 0, 0}}},
    {200, 3, 0, 110, 380, 107, 374, false, {{0, 107, 50}, {-1, 0, 0}}},
    {300, 1, 4, 50, 200, 49, 198, false, {{3, 49, 40}, {1, 198, 20}}},
    {449, 2, 6, 50, 200, 48, 196, false, {{3, 48, 40}, {2, 196, 17}}},
    {450, 2, 2, 20, 0, 24, 400, true, {{3, 24, 35}, {-1, 0, 0}}},
    {699, 1, 4, 24, 0, 26, 400, true, {{0, 26, 40}, {-1, 0, 0}}},
    {700, 2, 1, 200, 400, 194, 394, true, {{3, 194, 40}, {-1, 0, 0}}},
    {899, 1, 2, 100, 200, 97, 197, true, {{0, 97, 50}, {2, 197, 17}}},
    {900, 9, 4, 0, 0, 60, 170, false, {{3, 60, 40}, {1, 170, 20}}},
    {1250, 0, 2, 60, 170, 60, 170, false, {{0, 60, 50}, {2, 170, 17}}},
};

TEST_F(SceneStages, EachStageMovesAndDrawsItsSpritesInItsForms) {
  for (const StageCase& c : kStageCases) {
    for (const uint8_t fill : {uint8_t{0}, uint8_t{99}}) {
      SCOPED_TRACE("t " + std::to_string(c.t) + " row " + std::to_string(c.row) + " fill " +
                   std::to_string(fill));
      firstSpriteX = c.firstBefore;
      secondSpriteX = c.secondBefore;
      Compose(c.t, c.elapsed, c.row, fill);
      EXPECT_EQ(firstSpriteX, c.firstAfter);
      EXPECT_EQ(secondSpriteX, c.secondAfter);
      // On a frame of colour 99 a sprite drawn behind finds no 0 to fill.
      const bool visible = fill == 0 || !c.behind;
      int expectedCount[kSpriteRectCount] = {};
      for (const Placed& s : c.sprites) {
        if (s.rect < 0 || !visible) continue;
        expectedCount[s.rect] = Width(s.rect) * Height(s.rect);
        const int right = s.x + Width(s.rect) - 1;
        const int bottom = s.y + Height(s.rect) - 1;
        EXPECT_EQ(At(s.x, s.y), kRectColour[s.rect]) << "rect " << s.rect;
        EXPECT_EQ(At(right, bottom), kRectColour[s.rect]) << "rect " << s.rect;
        EXPECT_NE(At(s.x - 1, s.y), kRectColour[s.rect]) << "rect " << s.rect;
        EXPECT_NE(At(s.x, s.y - 1), kRectColour[s.rect]) << "rect " << s.rect;
      }
      for (int r = 0; r < kSpriteRectCount; ++r) EXPECT_EQ(Count(r), expectedCount[r]) << r;
    }
  }
}

TEST_F(SceneStages, TheThirdSpriteStandsOverStageFiveFromTick1251AndAloneFrom2000) {
  for (const uint16_t t : {uint16_t{1251}, uint16_t{1999}}) {
    firstSpriteX = 0;
    secondSpriteX = 0;
    Compose(t, 4, 0);
    EXPECT_EQ(Count(4), Width(4) * Height(4)) << t;
    EXPECT_EQ(At(130, 70), kRectColour[4]) << "over sprite A at " << t;
    EXPECT_EQ(At(175, 70), kRectColour[4]) << "over sprite B at " << t;
    EXPECT_EQ(At(60, 50), kRectColour[0]);
    EXPECT_EQ(At(281, 20), kRectColour[1]);
  }
  for (const uint16_t t : {uint16_t{2000}, uint16_t{40000}}) {
    firstSpriteX = 60;
    secondSpriteX = 170;
    Compose(t, 7, 0);
    EXPECT_EQ(firstSpriteX, 60);
    EXPECT_EQ(secondSpriteX, 170);
    EXPECT_EQ(Count(4), Width(4) * Height(4)) << t;
    EXPECT_EQ(Count(0) + Count(1) + Count(2) + Count(3), 0) << t;
    EXPECT_EQ(At(125, 60), kRectColour[4]);
  }
}

TEST_F(SceneStages, SpriteAIsDrawnBeforeSpriteB) {
  // In front (stage 2) B covers A; behind (stage 4) B stays hidden behind A.
  firstSpriteX = 100;
  secondSpriteX = 100;
  Compose(300, 0, 4);
  EXPECT_EQ(At(110, 50), kRectColour[1]);
  firstSpriteX = 100;
  secondSpriteX = 100;
  Compose(800, 0, 1);
  EXPECT_EQ(At(110, 50), kRectColour[3]);
  EXPECT_EQ(At(105, 25), kRectColour[1]);  // B where A leaves 0
}

TEST_F(SceneStages, SpriteBEntersStagesTwoAndFourFromBeyondTheRightEdge) {
  firstSpriteX = 110;
  Compose(199, 0, 0);
  ASSERT_EQ(secondSpriteX, 380);
  int frames = 0;
  for (uint16_t t = 200; secondSpriteX > 317; t = static_cast<uint16_t>(t + 2), ++frames) {
    Compose(t, 2, 0);
    if (secondSpriteX > 317) {
      ASSERT_EQ(Count(1), 0) << secondSpriteX;
    }
  }
  EXPECT_EQ(secondSpriteX, 316);  // 380 less 4 a frame
  EXPECT_EQ(frames, 16);
  EXPECT_EQ(Count(1), 4 * Height(1));

  Compose(699, 1, 0);
  ASSERT_EQ(secondSpriteX, 400);
  for (uint16_t t = 700; secondSpriteX > 317; ++t) {
    Compose(t, 1, 0);
    if (secondSpriteX > 317) {
      ASSERT_EQ(Count(1), 0) << secondSpriteX;
    }
  }
  EXPECT_EQ(secondSpriteX, 316);  // 400 less 3 a frame
  EXPECT_EQ(Count(1), 4 * Height(1));
}

TEST_F(SceneStages, SpritesLeavingOnTheLeftAreCutAndThenGone) {
  firstSpriteX = -10;
  secondSpriteX = 380;
  Compose(300, 0, 0);
  EXPECT_EQ(Count(0), (Width(0) - 10) * Height(0));
  EXPECT_EQ(At(0, 50), kRectColour[0]);
  firstSpriteX = -84;
  Compose(300, 0, 0);
  EXPECT_EQ(Count(0), 0);
}

// The scene loop against a scripted song: a timer handler in the player's
// place sets currentRow from the tick count, at the player's 50 ticks a second.
uint8_t (*rowScript)(uint16_t tick) = nullptr;
void ScriptedPlayerHandler() {
  currentRow = rowScript(totalTicks);
  OutPortByte(0x20, 0x20);
}

void StartScriptedScene(uint8_t (*script)(uint16_t)) {
  rowScript = script;
  currentRow = script(0);
  OutPortByte(0x43, 0x36);
  OutPortByte(0x40, 23863 & 0xFF);
  OutPortByte(0x40, 23863 >> 8);
  DosSetVector(0x08, ScriptedPlayerHandler);
  RandomSeedFromClock();
  TickHookInstall(CountTick);
  firstSpriteX = 110;
}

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

// A machine for the scene's own tests, whose frames are only counted.
struct SceneMachine {
  explicit SceneMachine(const machine::MachineConfig& config = test::DefaultTestConfig())
      : pc(config, host), current(pc) {}
  RecordingHost host;
  machine::Machine pc;
  machine::CurrentMachine current;
};

TEST_P(SceneEnd, EndsAtTheFirstFrameAfterTick1500ThatSeesRow62OrMore) {
  SceneMachine m;
  ResetDemoSequenceData();
  ResetTickHookData();
  ResetPlayerStateData();
  std::vector<uint8_t> work(kFrameBufferBytes, 0);
  std::vector<uint8_t> background(kFrameBufferBytes, 0);
  workBuffer = work.data();
  backgroundBuffer = background.data();
  BiosSetVideoMode(0x13);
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

TEST(SceneFrame, TakesEveryTickOnceAndAFrameWithoutTicksMovesNothing) {
  SceneMachine m;
  ResetDemoSequenceData();
  ResetTickHookData();
  ResetPlayerStateData();
  std::vector<uint8_t> work(kFrameBufferBytes, 0);
  std::vector<uint8_t> background(kFrameBufferBytes, 0);
  workBuffer = work.data();
  backgroundBuffer = background.data();
  BiosSetVideoMode(0x13);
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
  EXPECT_EQ(work, background);  // the work buffer is the background again
  RestoreEmbeddedAssets();
}

TEST(SceneFrame, FlashesSetEntries1To31ToHalfOrFullAtTheirRates) {
  SceneMachine m(TracedConfig());
  ResetDemoSequenceData();
  ResetTickHookData();
  ResetPlayerStateData();
  for (int i = 0; i < 256; ++i) {
    targetPalette[i] = {static_cast<uint8_t>(i % 32 * 2 + 1), static_cast<uint8_t>(63 - i % 64),
                        static_cast<uint8_t>(i % 64)};
  }
  std::vector<uint8_t> work(kFrameBufferBytes, 0);
  std::vector<uint8_t> background(kFrameBufferBytes, 0);
  workBuffer = work.data();
  backgroundBuffer = background.data();
  BiosSetVideoMode(0x13);
  RandomSeedFromClock();
  totalTicks = 3000;  // past every stage but the sixth
  constexpr int kFrames = 5000;
  m.host.accesses.clear();
  for (int f = 0; f < kFrames; ++f) RunSceneFrame();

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

TEST(DemoSequence, HeapShortageForEitherFrameBufferEndsWith203InTextMode) {
  for (const uint32_t heapBytes : {1000u, 100000u}) {
    SCOPED_TRACE(heapBytes);
    machine::MachineConfig config = TracedConfig();
    config.heapBytes = heapBytes;
    WholeRun run(config);
    ::testing::internal::CaptureStderr();
    const machine::RunResult result = RunWithPresetMask(run);
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result.exitCode, 203);
    EXPECT_EQ(PicMask(run.pc), kPresetPicMask);
    ExpectKeyboardMaskedForTheWholeRun(run.host);
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_NE(message.find("heap"), std::string::npos) << message;
    EXPECT_TRUE(run.host.memory.Stdout().empty());
    for (const auto& f : run.host.frames) ASSERT_FALSE(f.graphics);
    EXPECT_TRUE(InTextMode(run.pc));
    EXPECT_EQ(run.pc.HeapBytesInUse(), 0u);
  }
}

TEST(DemoSequence, FailedCreditsEndWith101AfterRestoringTheMask) {
  WholeRun run(TracedConfig());
  run.host.memory.FailStdout(true);
  ::testing::internal::CaptureStderr();
  const machine::RunResult result = RunWithPresetMask(run);
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(result.exitCode, 101);
  EXPECT_EQ(PicMask(run.pc), kPresetPicMask);
  ExpectKeyboardMaskedForTheWholeRun(run.host);
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
  EXPECT_NE(message.find("credits"), std::string::npos) << message;
  EXPECT_TRUE(InTextMode(run.pc));
}

}  // namespace
