#include "tests/host/web/page_bridge_fake.h"

#include "host/web/page_bridge.h"

#include <algorithm>

namespace web {

namespace {
FakePage fake;
}  // namespace

FakePage& Fake() { return fake; }
void ResetFake() { fake = FakePage{}; }

int64_t PageNowNs() { return fake.nowNs; }
bool PagePaused() { return fake.paused; }

void PageAudio(const int16_t*, uint32_t frames, uint64_t firstFrame, uint64_t, uint32_t) {
  fake.audioFirstFrames.push_back(firstFrame);
  fake.audioFrames.push_back(frames);
}

void PageStdout(const uint8_t* bytes, size_t count) { fake.stdoutBytes.append(reinterpret_cast<const char*>(bytes), count); }
void PageRow(const char*, uint64_t) {}
void PagePictureQueued() { ++fake.picturesQueued; }

// The page's turn: its clock moves on to when the run wants it back at the
// latest (or its earliest, with wakeEarly), unless it is paused (the page's
// clock stands still then).
void YieldToPage(int64_t earliestNs, int64_t latestNs) {
  fake.turns.push_back({earliestNs, latestNs});
  if (!fake.paused) fake.nowNs = std::max(fake.nowNs, fake.wakeEarly ? earliestNs : latestNs);
  if (fake.onTurn) fake.onTurn();
}

}  // namespace web
