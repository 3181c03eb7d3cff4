// One whole run of the presentation, looked at phase by phase.
#include "demo/demo_sequence.h"

#include <gtest/gtest.h>

#include <tuple>

#include "demo/demo_sequence/demo_run.h"
#include "modload/module_header.h"
#include "platform/machine/bios_font.h"
#include "platform/machine/gf1_card.h"

namespace {

using namespace test;  // the shared host and readers of these tests

const std::string kCredits =
    "\r\n"
    "sammalkuu vallitta - syd\x84mell\x84\r\n"
    "loving code by zuvo\r\n"
    "caring music by umo\r\n"
    "happy graphics by zuvo\r\n"
    "\r\n"
    "tes loves kopu\r\n"
    "\r\n";

// A 320 x 200 screen of colour 0 with a line of the machine's 8 x 8 font drawn
// in colour 10 at (x, y): what the title and the dedication must show.
std::vector<uint8_t> TextScreen(int x, int y, const std::vector<uint8_t>& text) {
  std::vector<uint8_t> screen(64000, 0);
  for (size_t k = 0; k < text.size(); ++k) {
    for (int row = 0; row < 8; ++row) {
      const uint8_t bits = machine::biosFont8x8[8 * text[k] + static_cast<size_t>(row)];
      for (int col = 0; col < 8; ++col) {
        if ((bits & (0x80 >> col)) != 0) {
          screen[static_cast<size_t>(320 * (y + row) + x + 8 * static_cast<int>(k) + col)] = 10;
        }
      }
    }
  }
  return screen;
}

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
    std::memcpy(sampleAddressesAfter, sampleAddresses, sizeof sampleAddressesAfter);
    timerVectorAfter = run->pc.Vector(0x08);
    tickVectorAfter = run->pc.Vector(0x99);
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
  static InterruptHandler timerVectorAfter;
  static InterruptHandler tickVectorAfter;
  static int32_t sampleAddressesAfter[kInstrumentRecords];
};

WholeRun* WholeRunTest::run = nullptr;
machine::RunResult WholeRunTest::result = {};
Colours WholeRunTest::target = {};
uint16_t WholeRunTest::endTicks = 0;
uint8_t WholeRunTest::endRow = 0;
uint8_t WholeRunTest::firstPixels[kFrameBufferBytes];
uint8_t WholeRunTest::secondPixels[kFrameBufferBytes];
InterruptHandler WholeRunTest::timerVectorAfter = nullptr;
InterruptHandler WholeRunTest::tickVectorAfter = nullptr;
int32_t WholeRunTest::sampleAddressesAfter[kInstrumentRecords];

TEST_F(WholeRunTest, TheCardHoldsEverySampleOfTheWholeSongBlob) {
  // The samples are the blob's last bytes, instruments 1..31 in order; their
  // lengths are read from the blob's own header (words, big-endian), so a
  // load of fewer bytes than the blob holds shows in the last sample.
  uint32_t lengths[kInstrumentRecords] = {};
  uint32_t total = 0;
  for (int n = 1; n < kInstrumentRecords; ++n) {
    const uint8_t* header = songBlob + 20 + 30 * (n - 1);
    lengths[n] = 2u * (uint32_t{header[22]} << 8 | header[23]);
    total += lengths[n];
  }
  ASSERT_LE(total, uint32_t{songBlobSize});
  const machine::Gf1Card* card = run->pc.Gf1();
  ASSERT_NE(card, nullptr);
  uint32_t offset = songBlobSize - total;
  for (int n = 1; n < kInstrumentRecords; ++n) {
    uint32_t differing = 0;
    for (uint32_t i = 0; i < lengths[n]; ++i) {
      differing += card->PeekMemory(static_cast<uint32_t>(sampleAddressesAfter[n]) + i) != songBlob[offset + i];
    }
    EXPECT_EQ(differing, 0u) << "instrument " << n << " of " << lengths[n] << " bytes";
    offset += lengths[n];
  }
}

TEST_F(WholeRunTest, EveryVolumeWordIsATableEntryTimesMasterVolume16) {
  std::set<uint16_t> words;
  for (int v = 0; v <= 64; ++v) words.insert(static_cast<uint16_t>(volumeTable[v] * 16));
  size_t loud = 0;
  for (const uint16_t w : Host().gf1VolumeWords) {
    EXPECT_TRUE(words.count(w)) << "volume word " << w;
    loud += w != 0;
  }
  EXPECT_GT(loud, 100u);
}

TEST_F(WholeRunTest, PicturesAreRewrittenFromTheirFilesPixelBytes) {
  // RestoreEmbeddedAssets has put back the pictures as the files hold them:
  // the run must have left each one's 64000 bytes from offset 778 at byte 0.
  for (const auto& [name, rewritten, original] :
       {std::tuple{"first", firstPixels, firstPicture}, std::tuple{"second", secondPixels, secondPicture}}) {
    EXPECT_EQ(std::memcmp(rewritten, original + 778, kFrameBufferBytes), 0) << name << " picture";
  }
}

TEST_F(WholeRunTest, TheHooksComeOutAndTheVoicesAreStoppedAtTheEnd) {
  // The timer and the tick vectors hold what the machine started with.
  EXPECT_EQ(timerVectorAfter, machine::Machine::BiosTimerHandler());
  EXPECT_EQ(tickVectorAfter, machine::Machine::UnusedVectorHandler());
  // After StopPlayback has put the PIT back (its last write), the shut-down
  // stops all 14 voices: 9..14 are selected by nothing else then.
  uint64_t lastPitWrite = 0;
  for (const auto& a : Host().accesses) {
    if (a.access.port == 0x40 || a.access.port == 0x43) lastPitWrite = a.index;
  }
  std::set<int> selectedAfter;
  for (const auto& a : Host().gf1Voices) {
    if (a.index > lastPitWrite) selectedAfter.insert(int(a.access.value));
  }
  for (int voice = 1; voice <= 14; ++voice) EXPECT_TRUE(selectedAfter.count(voice)) << "voice " << voice;
  // The card's voices 1..14 are stopped and silent.
  const machine::Gf1Card* card = run->pc.Gf1();
  ASSERT_NE(card, nullptr);
  for (uint8_t voice = 1; voice <= 14; ++voice) {
    EXPECT_FALSE(machine::Gf1VoiceRunning(card->PeekVoice(voice))) << "voice " << int(voice);
    EXPECT_EQ(card->PeekVoice(voice).volume, 0) << "voice " << int(voice);
  }
}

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
  const std::string line = "Sammalkuu vallitta";
  EXPECT_TRUE(title == TextScreen(0, 0, std::vector<uint8_t>(line.begin(), line.end())))
      << "the title is not the line in the font at (0, 0)";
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
      // Exactly: rectangle 0 of the first picture at x 110, y 50 or 46.
      bool exact = false;
      for (const int top : {50, 46}) {
        std::vector<uint8_t> expected(kFrameBufferBytes);
        for (int y = 0; y < 200; ++y) {
          for (int x = 0; x < 320; ++x) {
            const bool inside = x >= 50 && x < 260 && y >= 10 && y < 150;
            expected[static_cast<size_t>(320 * y + x)] = inside ? secondPixels[320 * (y - 10) + (x - 50)] : 0;
          }
        }
        const SpriteRect& r = spriteRects[0];
        for (int y = r.y1; y < r.y2; ++y) {
          for (int x = r.x1; x < r.x2; ++x) {
            const uint8_t sprite = firstPixels[320 * y + x];
            if (sprite != 0) expected[static_cast<size_t>(320 * (y - r.y1 + top) + (x - r.x1 + 110))] = sprite;
          }
        }
        exact = exact || expected == pixels;
      }
      EXPECT_TRUE(exact) << "frame " << f << ": not sprite A at x 110, y 50 or 46";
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
  // When the scene stops inside a retrace, the first wait returns at that
  // retrace's end, and its frame was shown before the mode set: the scene's.
  const Rgb first = Entry(WaitPalette(424), 10);
  const Rgb full = Entry(target, 10);
  const Rgb half = {Half(full[0]), Half(full[1]), Half(full[2])};
  EXPECT_TRUE(first == (Rgb{0, 0, 0}) || first == full || first == half);
  for (size_t w = 425; w < 515; ++w) ASSERT_EQ(Entry(WaitPalette(w), 10), (Rgb{0, 0, 0})) << w;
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
  const std::vector<uint8_t> line = {0x54, 0xF9, 0x45, 0xF9, 0x53, 0x20, 0x20, 0x20, 0x4C, 0xF9,
                                     0x4F, 0xF9, 0x56, 0xF9, 0x45, 0xF9, 0x53, 0x20, 0x20, 0x20,
                                     0x20, 0x4B, 0xF9, 0x4F, 0xF9, 0x50, 0xF9, 0x55};
  EXPECT_TRUE(dedication == TextScreen(45, 80, line))
      << "the dedication is not its 28 bytes in the font at (45, 80)";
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

}  // namespace
