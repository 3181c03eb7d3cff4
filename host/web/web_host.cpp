#include "host/web/web_host.h"

#include <algorithm>
#include <cstring>

#include "host/web/page_bridge.h"

namespace host {

namespace {

constexpr size_t kPaletteBytes = 768;
constexpr int64_t kNsPerMs = 1'000'000;
// A browser's timer may fire up to this much before its time; waiting again
// for that little would cost a whole turn.
constexpr int64_t kTimerSlackNs = kNsPerMs;
// The shortest time between retraces (70 Hz), which bounds how many frames
// a lead holds; and the queue's spare places.
constexpr int64_t kRetraceNs =
    static_cast<int64_t>(machine::kVgaDotsPerFrame * machine::kNanosecondsPerSecond / machine::kVgaDotClockHz);
constexpr size_t kSpareFrames = 4;
// The sound kept back for a turn never grows past this (a run far behind,
// which does not turn).
constexpr size_t kMaxKeptAudioFrames = 8192;

// The DAC's 6-bit components widened to 8 bits as a monitor shows them:
// 63 becomes 255, 0 stays 0 (the recorder widens them the same way).
uint8_t Widen(uint8_t component) {
  const uint8_t c = component & 0x3F;
  return static_cast<uint8_t>((c << 2) | (c >> 4));
}

// The smallest rectangle that holds every pixel in which two pictures of
// one size differ, as x, y, width, height; width 0 when they are the same.
std::array<int, 4> DifferingPart(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, int width,
                                 int height) {
  int left = width, right = -1, top = height, bottom = -1;
  const size_t w = static_cast<size_t>(width);
  for (int y = 0; y < height; ++y) {
    const uint8_t* a = before.data() + static_cast<size_t>(y) * w;
    const uint8_t* b = after.data() + static_cast<size_t>(y) * w;
    if (std::memcmp(a, b, w) == 0) continue;
    top = std::min(top, y);
    bottom = y;
    int x = 0;
    while (a[x] == b[x]) ++x;
    left = std::min(left, x);
    x = width - 1;
    while (a[x] == b[x]) --x;
    right = std::max(right, x);
  }
  if (bottom < 0) return {0, 0, 0, 0};
  return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

WebHost::WebHost(int64_t leadNs)
    : pacer_(leadNs + kBurstNs),
      queue_(static_cast<size_t>(std::max<int64_t>(0, leadNs + kBurstNs) / kRetraceNs) + 1 + kSpareFrames) {
  for (QueuedFrame& slot : queue_) slot.pixels.reserve(size_t{machine::kTextFrameWidth} * machine::kTextFrameHeight);
  audio_.reserve(2 * kMaxKeptAudioFrames);
  shownPixels_.reserve(size_t{machine::kTextFrameWidth} * machine::kTextFrameHeight);
}

void WebHost::OnFrame(const machine::VgaFrame& frame) {
  digest_.OnFrame(frame);

  if (queueCount_ == queue_.size()) {
    // The page has not looked for a frame in a while (a hidden tab): the
    // oldest is never shown.
    queueHead_ = (queueHead_ + 1) % queue_.size();
    --queueCount_;
  }
  QueuedFrame& slot = queue_[(queueHead_ + queueCount_) % queue_.size()];
  ++queueCount_;
  slot.number = frame.number;
  slot.time = frame.time;
  slot.graphicsMode = frame.graphicsMode;
  slot.width = frame.width;
  slot.height = frame.height;
  slot.hash = digest_.Frames().back().hash;
  slot.pixels.assign(frame.pixels, frame.pixels + static_cast<size_t>(frame.width) * frame.height);
  std::memcpy(slot.palette.data(), frame.palette, kPaletteBytes);
  slot.levels = card_ != nullptr ? VoiceLevels(*card_) : ChannelLevels{};
  // The digest's hash covers the pixels, the palette and the size.
  const bool newPicture = !anyQueued_ || slot.hash != lastQueuedHash_;
  anyQueued_ = true;
  lastQueuedHash_ = slot.hash;

  if (heardFresh_) {
    if (soundStarted_) {
      pacer_.FollowAudio(heardNs_, heardPageNs_);
    } else {
      pacer_.TakeAudio(heardNs_, heardPageNs_);
      soundStarted_ = pacer_.Started();
    }
    heardFresh_ = false;
  }
  WaitForTurn(frame.time, newPicture);
}

// The pacer's lead is the page's lead and a burst: the run goes on while it
// is no further ahead than that, and once it has to wait, it waits until it
// is only the page's lead ahead, or a little less than a burst less when the
// page wakes then anyway (for a picture): one wake then serves both.
void WebHost::WaitForTurn(machine::VirtualTime now, bool newPicture) {
  int64_t pageNs = web::PageNowNs();
  // The first call starts the pace, so the page can tell when the new
  // picture is due.
  int64_t resumeAt = pacer_.ResumeAt(now, pageNs);
  if (newPicture) web::PagePictureQueued();
  if (!web::PagePaused() && resumeAt <= pageNs) return;
  FlushAudio();
  for (;;) {
    if (stop_) return;
    const int64_t latestNs = resumeAt + kBurstNs;
    const int64_t earliestNs = latestNs - kEarlyTurnNs;
    if (!web::PagePaused() && earliestNs <= pageNs + kTimerSlackNs) return;
    web::YieldToPage(earliestNs, latestNs);
    pageNs = web::PageNowNs();
    resumeAt = pacer_.ResumeAt(now, pageNs);
  }
}

void WebHost::OnAudio(const machine::AudioBlock& block) {
  digest_.OnAudio(block);
  if (!audio_.empty() &&
      (block.rateHz != audioRateHz_ || block.firstFrame != audioFirstFrame_ + audio_.size() / 2 ||
       audio_.size() / 2 + block.frames > kMaxKeptAudioFrames)) {
    FlushAudio();
  }
  if (audio_.empty()) {
    audioFirstFrame_ = block.firstFrame;
    audioFirstTime_ = block.firstFrameTime;
    audioRateHz_ = block.rateHz;
  }
  if (block.frames > kMaxKeptAudioFrames) {
    web::PageAudio(block.samples, block.frames, block.firstFrame, block.firstFrameTime, block.rateHz);
    return;
  }
  audio_.insert(audio_.end(), block.samples, block.samples + 2 * size_t{block.frames});
}

void WebHost::FlushAudio() {
  if (audio_.empty()) return;
  web::PageAudio(audio_.data(), static_cast<uint32_t>(audio_.size() / 2), audioFirstFrame_, audioFirstTime_,
                 audioRateHz_);
  audio_.clear();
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

size_t WebHost::DueCount(int64_t pageNs) const {
  if (!pacer_.Started()) return 0;
  const int64_t shownNs = pacer_.ShownTime(pageNs);
  size_t due = 0;
  while (due < queueCount_ && static_cast<int64_t>(Queued(due).time) <= shownNs) ++due;
  return due;
}

const ShownFrame* WebHost::FrameDue(int64_t pageNs) {
  const size_t due = DueCount(pageNs);
  if (due == 0) return nullptr;
  // Frames that came due together (a stall) show only as the newest; it
  // stays queued until a newer one is due, so the page can always redraw it.
  queueHead_ = (queueHead_ + due - 1) % queue_.size();
  queueCount_ -= due - 1;
  const QueuedFrame& frame = Queued(0);
  // Most retraces show what the last one showed (a still title, a fade at
  // rest): the page need not draw those again.
  if (drawnAny_ && frame.hash == shown_.hash) return nullptr;
  std::array<uint8_t, 1024> colours;
  for (size_t i = 0; i < 256; ++i) {
    colours[4 * i] = Widen(frame.palette[3 * i]);
    colours[4 * i + 1] = Widen(frame.palette[3 * i + 1]);
    colours[4 * i + 2] = Widen(frame.palette[3 * i + 2]);
    colours[4 * i + 3] = 0xFF;
  }
  const bool sameSize = drawnAny_ && frame.width == shown_.width && frame.height == shown_.height;
  const std::array<int, 4> whole{0, 0, frame.width, frame.height};
  const std::array<int, 4> differing =
      sameSize ? DifferingPart(shownPixels_, frame.pixels, frame.width, frame.height) : whole;
  const bool pixelsChanged = differing[2] > 0;
  const bool coloursChanged = !drawnAny_ || colours != shownColours_;
  const std::array<int, 4> changed = coloursChanged ? whole : differing;
  if (!sameSize || stageChanged_[2] == 0) {
    stageChanged_ = changed;
  } else if (changed[2] > 0) {
    const int right = std::max(stageChanged_[0] + stageChanged_[2], changed[0] + changed[2]);
    const int bottom = std::max(stageChanged_[1] + stageChanged_[3], changed[1] + changed[3]);
    stageChanged_[0] = std::min(stageChanged_[0], changed[0]);
    stageChanged_[1] = std::min(stageChanged_[1], changed[1]);
    stageChanged_[2] = right - stageChanged_[0];
    stageChanged_[3] = bottom - stageChanged_[1];
  }
  if (pixelsChanged) shownPixels_ = frame.pixels;
  if (coloursChanged) shownColours_ = colours;
  drawnAny_ = true;
  shown_ = {shownPixels_.data(), shownColours_.data(), frame.width, frame.height, frame.number, frame.time,
            frame.graphicsMode,  pixelsChanged,        coloursChanged, frame.hash, changed[0],   changed[1],
            changed[2],          changed[3]};
  return &shown_;
}

const ShownFrame* WebHost::FrameOnCanvas() {
  if (!drawnAny_) return nullptr;
  shown_.pixelsChanged = true;
  shown_.coloursChanged = true;
  shown_.changedX = 0;
  shown_.changedY = 0;
  shown_.changedWidth = shown_.width;
  shown_.changedHeight = shown_.height;
  return &shown_;
}

const StageView* WebHost::PaintStage(int repeatX, int repeatY) {
  if (!drawnAny_) return nullptr;
  const StageView& view = stage_.Paint(shownPixels_.data(), shownColours_.data(), shown_.width, shown_.height, repeatX,
                                       repeatY, stageChanged_);
  stageChanged_ = {0, 0, 0, 0};
  return &view;
}

int64_t WebHost::NextPictureNs() const {
  if (!pacer_.Started()) return -1;
  // The queue's head may be the frame on show; any frame after it whose
  // picture is not the canvas's is the one to wake for.
  for (size_t i = 0; i < queueCount_; ++i) {
    const QueuedFrame& frame = Queued(i);
    if (!drawnAny_ || frame.hash != shown_.hash) return pacer_.WallTimeOf(frame.time);
  }
  return -1;
}

const ChannelLevels& WebHost::LevelsOnShow(int64_t pageNs) {
  const size_t due = DueCount(pageNs);
  levelsOnShow_ = due > 0 ? Queued(due - 1).levels : ChannelLevels{};
  return levelsOnShow_;
}

const ShownFrame* WebHost::FrameOnShow(int64_t pageNs) {
  const size_t due = DueCount(pageNs);
  if (due > 0) {
    const QueuedFrame& frame = Queued(due - 1);
    onShow_ = {nullptr, nullptr, frame.width, frame.height, frame.number, frame.time, frame.graphicsMode,
               false,   false,   frame.hash,  0,            0,            0,          0};
  } else if (drawnAny_) {
    // The queue has moved past the canvas's frame (the page stopped looking).
    onShow_ = shown_;
    onShow_.pixels = nullptr;
    onShow_.colours = nullptr;
  } else {
    return nullptr;
  }
  return &onShow_;
}

}  // namespace host
