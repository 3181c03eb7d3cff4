#include "host/web/web_host.h"

#include <algorithm>
#include <cstring>

#include "host/web/page_bridge.h"

namespace host {

namespace {

constexpr size_t kPaletteBytes = 768;
// A paused page is looked at again after this long.
constexpr int kPausedTurnMs = 50;
// The longest turn the run gives the page at once, so a key or a stop is
// taken soon.
constexpr int kMaxTurnMs = 20;
constexpr int64_t kNsPerMs = 1'000'000;

// The DAC's 6-bit components widened to 8 bits as a monitor shows them:
// 63 becomes 255, 0 stays 0 (the recorder widens them the same way).
uint8_t Widen(uint8_t component) {
  const uint8_t c = component & 0x3F;
  return static_cast<uint8_t>((c << 2) | (c >> 4));
}

}  // namespace

WebHost::WebHost(int64_t leadNs) : pacer_(leadNs) {
  for (QueuedFrame& slot : queue_) slot.pixels.reserve(size_t{machine::kTextFrameWidth} * machine::kTextFrameHeight);
}

void WebHost::OnFrame(const machine::VgaFrame& frame) {
  digest_.OnFrame(frame);

  if (queueCount_ == kQueuedFrames) {
    // The page has not looked for a frame in a while (a hidden tab): the
    // oldest is never shown.
    queueHead_ = (queueHead_ + 1) % kQueuedFrames;
    --queueCount_;
  }
  QueuedFrame& slot = queue_[(queueHead_ + queueCount_) % kQueuedFrames];
  ++queueCount_;
  slot.number = frame.number;
  slot.time = frame.time;
  slot.graphicsMode = frame.graphicsMode;
  slot.width = frame.width;
  slot.height = frame.height;
  slot.hash = digest_.Frames().back().hash;
  slot.pixels.assign(frame.pixels, frame.pixels + static_cast<size_t>(frame.width) * frame.height);
  std::memcpy(slot.palette.data(), frame.palette, kPaletteBytes);

  if (heardFresh_) {
    if (soundStarted_) {
      pacer_.FollowAudio(heardNs_, heardPageNs_);
    } else {
      pacer_.TakeAudio(heardNs_, heardPageNs_);
      soundStarted_ = pacer_.Started();
    }
    heardFresh_ = false;
  }
  WaitForTurn(frame.time);
}

void WebHost::WaitForTurn(machine::VirtualTime now) {
  for (;;) {
    if (stop_) return;
    const int64_t pageNs = web::PageNowNs();
    const int64_t resumeAt = pacer_.ResumeAt(now, pageNs);
    const bool paused = web::PagePaused();
    if (!paused && resumeAt <= pageNs) return;
    const int64_t waitMs = (resumeAt - pageNs + kNsPerMs - 1) / kNsPerMs;
    web::YieldToPage(paused ? kPausedTurnMs : static_cast<int>(std::clamp<int64_t>(waitMs, 1, kMaxTurnMs)));
  }
}

void WebHost::OnAudio(const machine::AudioBlock& block) {
  digest_.OnAudio(block);
  web::PageAudio(block.samples, block.frames, block.firstFrame, block.firstFrameTime, block.rateHz);
}

bool WebHost::OnStdout(const uint8_t* bytes, size_t count) {
  digest_.OnStdout(bytes, count);
  web::PageStdout(bytes, count);
  return true;
}

void WebHost::AudioHeard(int64_t heardNs, int64_t pageNs) {
  heardNs_ = heardNs;
  heardPageNs_ = pageNs;
  heardFresh_ = true;
}

int64_t WebHost::ShownTime(int64_t pageNs) const {
  return pacer_.Started() ? std::max<int64_t>(0, pacer_.ShownTime(pageNs)) : 0;
}

const ShownFrame* WebHost::FrameDue(int64_t pageNs) {
  if (!pacer_.Started() || queueCount_ == 0) return nullptr;
  const int64_t shownNs = pacer_.ShownTime(pageNs);
  size_t due = 0;
  while (due < queueCount_ && static_cast<int64_t>(queue_[(queueHead_ + due) % kQueuedFrames].time) <= shownNs) {
    ++due;
  }
  if (due == 0) return nullptr;
  // Frames that came due together (a stall) show only as the newest; it
  // stays queued until a newer one is due, so the page can always redraw it.
  const QueuedFrame& frame = queue_[(queueHead_ + due - 1) % kQueuedFrames];
  queueHead_ = (queueHead_ + due - 1) % kQueuedFrames;
  queueCount_ -= due - 1;
  if (frame.number == shownNumber_) return nullptr;
  shownNumber_ = frame.number;
  // Most retraces show what the last one showed (a still title, a fade at
  // rest): the page need not draw those again.
  const bool changed = rgba_.empty() || frame.hash != shown_.hash || frame.width != shown_.width ||
                       frame.height != shown_.height;
  if (changed) {
    std::array<uint32_t, 256> colours;
    for (size_t i = 0; i < colours.size(); ++i) {
      const uint8_t* rgb = &frame.palette[3 * i];
      // Bytes R, G, B, A in memory (WebAssembly is little-endian), as
      // ImageData holds them.
      colours[i] = uint32_t{Widen(rgb[0])} | uint32_t{Widen(rgb[1])} << 8 | uint32_t{Widen(rgb[2])} << 16 |
                   0xFF000000u;
    }
    rgba_.resize(frame.pixels.size() * 4);
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
      std::memcpy(&rgba_[4 * i], &colours[frame.pixels[i]], 4);
    }
  }
  shown_ = {rgba_.data(), frame.width, frame.height, frame.number, frame.time, frame.graphicsMode, changed,
            frame.hash};
  return &shown_;
}

}  // namespace host
