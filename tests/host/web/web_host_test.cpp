// The browser host between the machine and the page: which frame the page
// gets when, how long the run waits for the page, and what stops it. The
// page is a fake whose clock moves only during the turns the run gives it.
#include "host/web/web_host.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/host/web/page_bridge_fake.h"

namespace host {
namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kLead = 100 * kMs;

class WebHostTest : public ::testing::Test {
 protected:
  void SetUp() override { web::ResetFake(); }

  // A 320 x 200 frame whose pixels are all `index`, with colour `index`
  // given by `rgb`.
  void Frame(WebHost& host, uint64_t number, int64_t timeNs, uint8_t index = 1,
             std::array<uint8_t, 3> rgb = {63, 32, 0}) {
    pixels_.assign(320 * 200, index);
    palette_.fill(0);
    for (int c = 0; c < 3; ++c) palette_[3 * index + c] = rgb[c];
    host.OnFrame({number, static_cast<machine::VirtualTime>(timeNs), true, 320, 200, pixels_.data(),
                  palette_.data()});
  }

  std::vector<uint8_t> pixels_;
  std::array<uint8_t, 768> palette_{};
};

TEST_F(WebHostTest, AFrameShowsALeadAfterItsTimeAndTheNewestOfSeveralDue) {
  WebHost host(kLead);
  Frame(host, 0, 0);
  EXPECT_TRUE(web::Fake().turnsMs.empty()) << "the first frame starts the pace and runs on";
  EXPECT_EQ(host.FrameDue(kLead - 1), nullptr);
  const ShownFrame* first = host.FrameDue(kLead);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->number, 0u);
  EXPECT_EQ(host.FrameDue(kLead + 5 * kMs), nullptr) << "the frame on the canvas is not drawn again";

  // Three more frames, 14 ms apart; at 45 ms all three are due, and only
  // the newest is drawn.
  for (uint64_t n = 1; n <= 3; ++n) Frame(host, n, static_cast<int64_t>(n) * 14 * kMs);
  const ShownFrame* newest = host.FrameDue(kLead + 45 * kMs);
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(newest->number, 3u);
  EXPECT_EQ(host.ShownTime(kLead + 45 * kMs), 45 * kMs);
  EXPECT_FALSE(newest->pictureChanged) << "the same picture as frame 0: the canvas has it";
  Frame(host, 4, 56 * kMs, 2);
  const ShownFrame* other = host.FrameDue(kLead + 56 * kMs);
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(other->pictureChanged);
}

TEST_F(WebHostTest, TheFrameReachesThePageInItsDacColoursWidenedToEightBits) {
  WebHost host(kLead);
  Frame(host, 0, 0, 7, {63, 32, 1});
  const ShownFrame* shown = host.FrameDue(kLead);
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->width * shown->height, 64000);
  const uint8_t* last = shown->rgba + 4 * (64000 - 1);
  EXPECT_EQ(last[0], 255);  // 63: full
  EXPECT_EQ(last[1], 130);  // 32 << 2 | 32 >> 4
  EXPECT_EQ(last[2], 4);
  EXPECT_EQ(last[3], 255);
}

TEST_F(WebHostTest, TheRunWaitsInShortTurnsUntilItIsALeadAheadAndWhilePaused) {
  WebHost host(kLead);
  Frame(host, 0, 0);
  // A frame 300 ms on: the run waits until the page's clock is 300 ms on
  // (when 200 ms of the run are shown), in turns of at most 20 ms.
  Frame(host, 1, 300 * kMs);
  EXPECT_EQ(web::Fake().nowNs, 300 * kMs);
  for (int turn : web::Fake().turnsMs) EXPECT_LE(turn, 20);

  // Paused, it waits in longer turns however far behind it is, until the
  // page goes on.
  web::Fake().turnsMs.clear();
  web::Fake().paused = true;
  web::Fake().onTurn = [] {
    if (web::Fake().turnsMs.size() == 3) web::Fake().paused = false;
  };
  Frame(host, 2, 300 * kMs);
  EXPECT_EQ(web::Fake().turnsMs, (std::vector<int>{50, 50, 50}));
  EXPECT_EQ(web::Fake().nowNs, 300 * kMs) << "the page's clock stands still while paused";
}

TEST_F(WebHostTest, AStopEndsTheWaitAndTheRun) {
  WebHost host(kLead);
  Frame(host, 0, 0);
  web::Fake().onTurn = [&host] { host.Stop(); };
  Frame(host, 1, 10'000 * kMs);
  EXPECT_EQ(web::Fake().turnsMs.size(), 1u);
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
  for (uint64_t n = 0; n < WebHost::kQueuedFrames + 4; ++n) Frame(host, n, static_cast<int64_t>(n) * kMs);
  EXPECT_EQ(host.FrameDue(kLead + 3 * kMs), nullptr) << "frames 0 to 3 were dropped";
  const ShownFrame* shown = host.FrameDue(kLead + 4 * kMs);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->number, 4u);
  EXPECT_EQ(host.Digest().Frames().size(), WebHost::kQueuedFrames + 4) << "the digest keeps them all";
}

}  // namespace
}  // namespace host
