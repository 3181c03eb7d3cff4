#include "tests/host/web/page_bridge_fake.h"

#include "host/web/page_bridge.h"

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

// The page's turn: its clock moves on by the turn, unless it is paused
// (the page's clock stands still then).
void YieldToPage(int milliseconds) {
  fake.turnsMs.push_back(milliseconds);
  if (!fake.paused) fake.nowNs += int64_t{milliseconds} * 1'000'000;
  if (fake.onTurn) fake.onTurn();
}

}  // namespace web
