// The browser host between the machine and the page: which frame the page
// gets when, how long the run waits for the page, and what stops it. The
// page is a fake whose clock moves only during the turns the run gives it.
#include "host/web/web_host.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "tests/host/web/page_bridge_fake.h"

namespace host {
namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kLead = 100 * kMs;
// The first frame shows this long after the run starts: the lead and a burst.
constexpr int64_t kFirstShown = kLead + WebHost::kBurstNs;

class WebHostTest : public ::testing::Test {
 protected:
  void SetUp() override { web::ResetFake(); }

  // A 320 x 200 frame whose pixels are all `index`, with colour `index`
  // given by `rgb`. The run's sound for the retrace goes before it, as the
  // machine hands it over: `audioFrames` samples, contiguous with the last.
  void Frame(WebHost& host, uint64_t number, int64_t timeNs, uint8_t index = 1,
             std::array<uint8_t, 3> rgb = {63, 32, 0}, uint32_t audioFrames = 0, uint32_t rateHz = 44100) {
    if (audioFrames > 0) {
      samples_.assign(2 * size_t{audioFrames}, 0);
      host.OnAudio({samples_.data(), audioFrames, nextAudioFrame_, 0, rateHz});
      nextAudioFrame_ += audioFrames;
    }
    pixels_.assign(320 * 200, index);
    palette_.fill(0);
    for (int c = 0; c < 3; ++c) palette_[3 * index + c] = rgb[c];
    host.OnFrame({number, static_cast<machine::VirtualTime>(timeNs), true, 320, 200, pixels_.data(),
                  palette_.data()});
  }

  std::vector<uint8_t> pixels_;
  std::array<uint8_t, 768> palette_{};
  std::vector<int16_t> samples_;
  uint64_t nextAudioFrame_ = 0;
};

TEST_F(WebHostTest, AFrameShowsALeadAfterItsTimeAndTheNewestOfSeveralDue) {
  WebHost host(kLead);
  Frame(host, 0, 0);
  EXPECT_TRUE(web::Fake().turns.empty()) << "the first frame starts the pace and runs on";
  EXPECT_EQ(host.FrameDue(kFirstShown - 1), nullptr);
  const ShownFrame* first = host.FrameDue(kFirstShown);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->number, 0u);
  EXPECT_EQ(host.FrameDue(kFirstShown + 5 * kMs), nullptr) << "the frame on the canvas is not drawn again";

  // Three more frames, 14 ms apart, the last one a new picture; at 45 ms
  // all three are due, and only the newest is drawn.
  for (uint64_t n = 1; n <= 3; ++n) {
    Frame(host, n, static_cast<int64_t>(n) * 14 * kMs, n == 3 ? 2 : 1);
  }
  const ShownFrame* newest = host.FrameDue(kFirstShown + 45 * kMs);
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(newest->number, 3u);
  EXPECT_EQ(host.ShownTime(kFirstShown + 45 * kMs), 45 * kMs);
}

TEST_F(WebHostTest, ThePageHearsOfNewPicturesOnlyAndWhenTheNextIsDue) {
  WebHost host(kLead);
  EXPECT_EQ(host.FrameOnShow(0), nullptr);
  Frame(host, 0, 0);
  EXPECT_EQ(web::Fake().picturesQueued, 1);
  EXPECT_EQ(host.NextPictureNs(), kFirstShown);
  ASSERT_NE(host.FrameDue(kFirstShown), nullptr);
  EXPECT_EQ(host.NextPictureNs(), -1) << "the canvas has the only picture";

  // The same picture again, then a new one, then the first again.
  Frame(host, 1, 14 * kMs);
  EXPECT_EQ(web::Fake().picturesQueued, 1);
  EXPECT_EQ(host.NextPictureNs(), -1);
  Frame(host, 2, 28 * kMs, 2);
  Frame(host, 3, 42 * kMs, 1);
  EXPECT_EQ(web::Fake().picturesQueued, 3);
  EXPECT_EQ(host.NextPictureNs(), kFirstShown + 28 * kMs);

  // At 20 ms frame 1 is on show, though the canvas did not draw it.
  EXPECT_EQ(host.FrameDue(kFirstShown + 20 * kMs), nullptr);
  const ShownFrame* onShow = host.FrameOnShow(kFirstShown + 20 * kMs);
  ASSERT_NE(onShow, nullptr);
  EXPECT_EQ(onShow->number, 1u);
  EXPECT_EQ(onShow->pixels, nullptr);
  // Frames 2 and 3 come due together: frame 3 is newest and is the canvas's
  // picture, so there is nothing to draw and nothing to wait for. It is the
  // one on show even before the canvas is asked, with three frames due.
  EXPECT_EQ(host.FrameOnShow(kFirstShown + 50 * kMs)->number, 3u);
  EXPECT_EQ(host.FrameDue(kFirstShown + 50 * kMs), nullptr);
  EXPECT_EQ(host.FrameOnShow(kFirstShown + 50 * kMs)->number, 3u);
  EXPECT_EQ(host.NextPictureNs(), -1);
}

TEST_F(WebHostTest, TheFrameReachesThePageAsColourNumbersAndItsDacColoursWidenedToEightBits) {
  WebHost host(kLead);
  Frame(host, 0, 0, 7, {63, 32, 1});
  const ShownFrame* shown = host.FrameDue(kFirstShown);
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->width * shown->height, 64000);
  EXPECT_EQ(shown->pixels[64000 - 1], 7);
  const uint8_t* colour = shown->colours + 4 * 7;
  EXPECT_EQ(colour[0], 255);  // 63: full
  EXPECT_EQ(colour[1], 130);  // 32 << 2 | 32 >> 4
  EXPECT_EQ(colour[2], 4);
  EXPECT_EQ(colour[3], 255);
  EXPECT_TRUE(shown->pixelsChanged && shown->coloursChanged) << "the first picture is all new";
}

// What the page is told changed since the picture it drew before, for a
// second frame that differs from a first one of 320 x 200 all colour 1.
TEST_F(WebHostTest, ThePageIsToldWhatChangedSinceThePictureItDrew) {
  struct Case {
    const char* what;
    int width, height;
    std::vector<std::array<int, 3>> pixels;  // x, y, colour number
    bool newColours;
    bool pixelsChanged, coloursChanged;
    std::array<int, 4> changed;  // x, y, width, height
  };
  const std::vector<Case> cases = {
      {"one pixel", 320, 200, {{5, 7, 2}}, false, true, false, {5, 7, 1, 1}},
      {"two corners of a rectangle", 320, 200, {{300, 10, 2}, {20, 150, 3}}, false, true, false, {20, 10, 281, 141}},
      {"the last pixel", 320, 200, {{319, 199, 2}}, false, true, false, {319, 199, 1, 1}},
      {"the colours alone: all of it to draw", 320, 200, {}, true, false, true, {0, 0, 320, 200}},
      {"another size: all of it", 720, 400, {}, false, true, false, {0, 0, 720, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    web::ResetFake();
    WebHost host(kLead);
    Frame(host, 0, 0);
    ASSERT_NE(host.FrameDue(kFirstShown), nullptr);
    std::vector<uint8_t> pixels(static_cast<size_t>(c.width) * c.height, 1);
    for (const auto& [x, y, colour] : c.pixels) pixels[static_cast<size_t>(y) * c.width + x] = static_cast<uint8_t>(colour);
    std::array<uint8_t, 768> palette = palette_;
    if (c.newColours) palette[3 * 1] = 10;
    host.OnFrame({1, 14 * kMs, c.width == 320, c.width, c.height, pixels.data(), palette.data()});
    const ShownFrame* shown = host.FrameDue(kFirstShown + 14 * kMs);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->pixelsChanged, c.pixelsChanged);
    EXPECT_EQ(shown->coloursChanged, c.coloursChanged);
    EXPECT_EQ((std::array<int, 4>{shown->changedX, shown->changedY, shown->changedWidth, shown->changedHeight}),
              c.changed);
    // Asked for again whole (a lost WebGL context), it is all to be drawn.
    const ShownFrame* again = host.FrameOnCanvas();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->pixelsChanged && again->coloursChanged);
    EXPECT_EQ((std::array<int, 4>{again->changedX, again->changedY, again->changedWidth, again->changedHeight}),
              (std::array<int, 4>{0, 0, c.width, c.height}));
    EXPECT_EQ(again->pixels[pixels.size() - 1], pixels.back());
  }
}

// The stage for a 2D canvas holds the canvas's picture: painted, it covers
// all that changed since it was painted last, over several frames drawn.
TEST_F(WebHostTest, TheStageIsPaintedWithAllThatChangedSinceItWasPaintedLast) {
  WebHost host(kLead);
  EXPECT_EQ(host.PaintStage(3, 3), nullptr) << "no picture yet";
  Frame(host, 0, 0);
  ASSERT_NE(host.FrameDue(kFirstShown), nullptr);
  const StageView* first = host.PaintStage(3, 3);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ((std::array<int, 4>{first->width, first->height, first->changedWidth, first->changedHeight}),
            (std::array<int, 4>{960, 600, 960, 600}));

  // Two frames drawn, each with one pixel changed, the second above and to
  // the left of the first, then the stage painted.
  std::vector<uint8_t> pixels(320 * 200, 1);
  pixels[20 * 320 + 50] = 3;
  host.OnFrame({1, 14 * kMs, true, 320, 200, pixels.data(), palette_.data()});
  ASSERT_NE(host.FrameDue(kFirstShown + 14 * kMs), nullptr);
  pixels[10 * 320 + 5] = 2;
  host.OnFrame({2, 28 * kMs, true, 320, 200, pixels.data(), palette_.data()});
  ASSERT_NE(host.FrameDue(kFirstShown + 28 * kMs), nullptr);
  const StageView* both = host.PaintStage(3, 3);
  EXPECT_EQ((std::array<int, 4>{both->changedX, both->changedY, both->changedWidth, both->changedHeight}),
            (std::array<int, 4>{15, 30, 46 * 3, 11 * 3}));
  EXPECT_EQ(host.PaintStage(3, 3)->changedWidth, 0) << "nothing new since";

  // A smaller frame after a larger one: all of it, nothing of the old size.
  Frame(host, 3, 42 * kMs);
  std::vector<uint8_t> small(40 * 25, 4);
  host.OnFrame({4, 56 * kMs, true, 40, 25, small.data(), palette_.data()});
  ASSERT_NE(host.FrameDue(kFirstShown + 56 * kMs), nullptr);
  const StageView* resized = host.PaintStage(2, 2);
  EXPECT_EQ((std::array<int, 4>{resized->width, resized->height, resized->changedWidth, resized->changedHeight}),
            (std::array<int, 4>{80, 50, 80, 50}));
}

TEST_F(WebHostTest, TheRunWaitsUntilItIsOnlyALeadAheadOrSoonerIfThePageWakesAndWhilePausedForGood) {
  constexpr int64_t kRetrace = 14 * kMs;
  WebHost host(kLead);
  Frame(host, 0, 0);
  // A frame 300 ms on: the run is a lead and a burst ahead at page time
  // 300 ms, and waits until it is only the lead ahead, or until the page
  // wakes anyway a little before that.
  Frame(host, 1, 300 * kMs);
  using Turns = std::vector<std::pair<int64_t, int64_t>>;
  auto turns = [] {
    Turns out;
    for (const web::FakePage::Turn& t : web::Fake().turns) out.emplace_back(t.earliestNs, t.latestNs);
    return out;
  };
  const int64_t latest = 300 * kMs + WebHost::kBurstNs;
  EXPECT_EQ(turns(), (Turns{{latest - WebHost::kEarlyTurnNs, latest}}));
  EXPECT_EQ(web::Fake().nowNs, latest);
  // Then the retraces of the burst run on at once, and the next one waits.
  web::Fake().turns.clear();
  int64_t t = 300 * kMs;
  for (uint64_t n = 2; t + kRetrace <= latest; ++n) {
    t += kRetrace;
    Frame(host, n, t);
  }
  EXPECT_TRUE(web::Fake().turns.empty());
  web::Fake().wakeEarly = true;
  Frame(host, 10, t + kRetrace);
  const int64_t next = t + kRetrace + WebHost::kBurstNs;
  EXPECT_EQ(turns(), (Turns{{next - WebHost::kEarlyTurnNs, next}}));
  EXPECT_EQ(web::Fake().nowNs, next - WebHost::kEarlyTurnNs) << "the page woke early, and the run went on";

  // Paused, the run waits however far behind it is until the page goes on,
  // and the page's clock stands still meanwhile.
  web::Fake().turns.clear();
  web::Fake().wakeEarly = false;
  web::Fake().paused = true;
  const int64_t pausedAt = web::Fake().nowNs;
  web::Fake().onTurn = [] {
    if (web::Fake().turns.size() == 3) web::Fake().paused = false;
  };
  Frame(host, 11, t + 2 * kRetrace);
  ASSERT_EQ(web::Fake().turns.size(), 4u) << "three turns while paused, then one to its time";
  EXPECT_EQ(web::Fake().nowNs, t + 2 * kRetrace + WebHost::kBurstNs);
  EXPECT_GT(web::Fake().nowNs, pausedAt);
}

TEST_F(WebHostTest, TheSoundOfATurnReachesThePageInOneBlockBeforeThePageRuns) {
  WebHost host(kLead);
  web::Fake().onTurn = [] { EXPECT_FALSE(web::Fake().audioFrames.empty()) << "the turn's sound came first"; };
  Frame(host, 0, 0, 1, {63, 32, 0}, 100);
  web::Fake().nowNs = 30 * kMs;  // the page's clock went on while the run was busy
  Frame(host, 1, 14 * kMs, 1, {63, 32, 0}, 600);
  Frame(host, 2, 28 * kMs, 1, {63, 32, 0}, 600);
  EXPECT_TRUE(web::Fake().audioFrames.empty()) << "no turn yet";
  Frame(host, 3, 200 * kMs, 1, {63, 32, 0}, 600);
  EXPECT_EQ(web::Fake().audioFrames, (std::vector<uint32_t>{1900}));
  EXPECT_EQ(web::Fake().audioFirstFrames, (std::vector<uint64_t>{0}));

  // A change of rate starts a new block; the run's end hands over the rest.
  web::Fake().onTurn = nullptr;
  Frame(host, 4, 214 * kMs, 1, {63, 32, 0}, 600, 44100);
  Frame(host, 5, 228 * kMs, 1, {63, 32, 0}, 500, 41160);
  host.FlushAudio();
  EXPECT_EQ(web::Fake().audioFrames, (std::vector<uint32_t>{1900, 600, 500}));
  EXPECT_EQ(web::Fake().audioFirstFrames, (std::vector<uint64_t>{0, 1900, 2500}));

  // Up to 8192 samples are kept: three blocks of 3000 reach the page as 6000 and 3000.
  std::vector<int16_t> sound(2 * 3000, 0);
  for (uint64_t k = 0; k < 3; ++k) host.OnAudio({sound.data(), 3000, 3000 + 3000 * k, 0, 41160});
  host.FlushAudio();
  EXPECT_EQ(web::Fake().audioFrames, (std::vector<uint32_t>{1900, 600, 500, 6000, 3000}));
  EXPECT_EQ(web::Fake().audioFirstFrames, (std::vector<uint64_t>{0, 1900, 2500, 3000, 9000}));
}

TEST_F(WebHostTest, AStopEndsTheWaitAndTheRun) {
  WebHost host(kLead);
  Frame(host, 0, 0);
  web::Fake().onTurn = [&host] { host.Stop(); };
  Frame(host, 1, 10'000 * kMs);
  EXPECT_EQ(web::Fake().turns.size(), 1u);
  EXPECT_TRUE(host.StopRequested());
}

TEST_F(WebHostTest, TheSpeakersClockIsTakenAtOnceWhenSoundStartsThenFollowed) {
  WebHost host(kLead);
  Frame(host, 0, 0);
  // The speakers play virtual time 0 at page time 30 ms: from then on the
  // run is a lead ahead of them, not of the page's first guess.
  host.AudioHeard(0, 30 * kMs);
  Frame(host, 1, 14 * kMs);
  EXPECT_EQ(host.ShownTime(30 * kMs), 0);
  host.AudioHeard(32 * kMs, 30 * kMs);
  Frame(host, 2, 28 * kMs);
  EXPECT_EQ(host.ShownTime(30 * kMs), 1 * kMs) << "a 32 ms gap closes by a 32nd";
}

TEST_F(WebHostTest, KeyPressesAreHandedToTheMachineOnce) {
  WebHost host(kLead);
  host.KeyEvent();
  host.KeyEvent();
  EXPECT_EQ(host.TakeKeyPresses(), 2u);
  EXPECT_EQ(host.TakeKeyPresses(), 0u);
}

TEST_F(WebHostTest, AFullQueueDropsTheOldestFrames) {
  WebHost host(kLead);
  // The page never looks: frames come due faster than it asks for them.
  const size_t frames = host.QueueCapacity() + 4;
  for (uint64_t n = 0; n < frames; ++n) Frame(host, n, static_cast<int64_t>(n) * kMs, static_cast<uint8_t>(n));
  EXPECT_EQ(host.FrameDue(kFirstShown + 3 * kMs), nullptr) << "frames 0 to 3 were dropped";
  const ShownFrame* shown = host.FrameDue(kFirstShown + 4 * kMs);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->number, 4u);
  EXPECT_EQ(host.Digest().Frames().size(), frames) << "the digest keeps them all";
}

TEST_F(WebHostTest, TheQueueHoldsAllTheFramesOfALongLead) {
  // A browser whose sound is late by half a second (a wireless speaker):
  // the run goes that far ahead, and every frame of it is still shown.
  constexpr int64_t kLongLead = 560 * kMs;
  WebHost host(kLongLead);
  constexpr uint64_t kFrames = (kLongLead + WebHost::kBurstNs) / (14 * kMs);
  for (uint64_t n = 0; n < kFrames; ++n) Frame(host, n, static_cast<int64_t>(n) * 14 * kMs, static_cast<uint8_t>(n));
  for (uint64_t n = 0; n < kFrames; ++n) {
    const ShownFrame* shown = host.FrameDue(kLongLead + WebHost::kBurstNs + static_cast<int64_t>(n) * 14 * kMs);
    ASSERT_NE(shown, nullptr) << n;
    EXPECT_EQ(shown->number, n);
  }
}

}  // namespace
}  // namespace host
