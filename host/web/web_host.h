// The browser host: the emulated VGA on the page's canvas and the sound card
// through the page's AudioWorklet, paced to the page's clock. The run lives
// on the browser's one thread: where the window host would sleep, this one
// gives the event loop its turn (web::YieldToPage, through Asyncify), and
// the page calls in between to take the frame that is due and to say what
// the speakers are playing.
//
// Frames wait in a short queue until their time comes round, so the picture
// is shown when its sound is heard; every frame and every sample also goes
// into the run's digest, which the page shows for tests to compare with a
// native run.
//
// What costs the page is each picture it puts on the screen, each wake-up
// and each message, not the run: so the page is told only of frames whose
// picture differs from the one before (it wakes for those alone), the sound
// goes to it in one message a turn, and the run gives up the thread only
// once it is a few retraces ahead, not at every retrace, and takes it back
// when the page wakes for a picture anyway if its turn is near.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "host/core/pacer.h"
#include "host/core/run_digest.h"
#include "host/web/stage.h"
#include "host/web/voice_levels.h"
#include "platform/machine/host_sink.h"

namespace host {

// What the page needs of the frame it is to draw, or of the frame on show.
// The page draws the frame as it is, a byte per pixel and a palette, and
// does the colour lookup itself: that is a quarter of the bytes of an RGBA
// picture, and during a fade only the palette changes.
struct ShownFrame {
  const uint8_t* pixels;   // width x height colour numbers (null: not to be drawn)
  const uint8_t* colours;  // 256 colours, R, G, B, 255, widened to 8 bits
  int width;
  int height;
  uint64_t number;
  machine::VirtualTime time;
  bool graphicsMode;
  bool pixelsChanged;      // since the frame drawn before (the size counts)
  bool coloursChanged;
  uint64_t hash;
  // The rectangle outside which the picture looks as the one drawn before
  // (all of it when the size or the colours changed): often a small part.
  int changedX;
  int changedY;
  int changedWidth;
  int changedHeight;
};

class WebHost final : public machine::HostSink {
 public:
  // Once a lead and a burst ahead, the run waits until it is only the lead
  // ahead (eight retraces less), so that each of its turns runs a few
  // retraces at once.
  static constexpr int64_t kBurstNs = 112'000'000;
  // The run takes its turn up to this much sooner when the page wakes then
  // for something else (a picture): one wake instead of two.
  static constexpr int64_t kEarlyTurnNs = 28'000'000;

  // leadNs: how far the run stays at least ahead of what is heard; it must
  // cover the browser's own output latency as well as the window's lead.
  explicit WebHost(int64_t leadNs);

  // How many frames wait at most: all those of the lead and a burst, and a
  // few more. Beyond that the oldest go unshown (a page that stopped looking).
  size_t QueueCapacity() const { return queue_.size(); }

  void OnFrame(const machine::VgaFrame& frame) override;
  void OnAudio(const machine::AudioBlock& block) override;
  bool OnStdout(const uint8_t* bytes, size_t count) override;
  bool StopRequested() override { return stop_; }
  uint32_t TakeKeyPresses() override { return std::exchange(pendingKeys_, 0); }

  // From the page, between the run's turns.
  void Stop() { stop_ = true; }
  void KeyEvent() { ++pendingKeys_; }
  // The speakers play virtual time heardNs at page time pageNs.
  void AudioHeard(int64_t heardNs, int64_t pageNs);
  // The newest frame due at page time pageNs, when its picture differs from
  // the one on the canvas; otherwise nullptr (the canvas shows it already).
  // Its pixels and colours stay where they are until the next call.
  const ShownFrame* FrameDue(int64_t pageNs);
  // The page time at which the next picture unlike the one on the canvas is
  // due, or -1 when none is waiting (the page is told when one comes:
  // web::PagePictureQueued).
  int64_t NextPictureNs() const;
  // The picture on the canvas, for the page to draw again; nullptr before
  // the first.
  const ShownFrame* FrameOnCanvas();
  // The stage of the picture on the canvas at repeatX x repeatY, for a 2D
  // canvas, with what changed on it since it was last painted (all of it
  // when its size changed); nullptr before the first picture.
  const StageView* PaintStage(int repeatX, int repeatY);
  // The frame on show at page time pageNs (the newest due), drawn or not;
  // pixels and colours are null. Before the first frame: nullptr.
  const ShownFrame* FrameOnShow(int64_t pageNs);
  // The virtual time being shown at page time pageNs (before the first
  // frame: 0).
  int64_t ShownTime(int64_t pageNs) const;
  // Hands the sound kept for this turn to the page; the run's end calls it
  // too.
  void FlushAudio();
  // From now on each queued frame keeps the levels of the card's voices at
  // its retrace (voice_levels.h), for the song's meters; nullptr: no more
  // (the card's machine is gone).
  void WatchVoices(const machine::Gf1Card* card) { card_ = card; }
  // The levels kept with the frame on show at page time pageNs; all 0 when
  // none were kept.
  const ChannelLevels& LevelsOnShow(int64_t pageNs);

  const RunDigest& Digest() const { return digest_; }

 private:
  struct QueuedFrame {
    uint64_t number = 0;
    machine::VirtualTime time = 0;
    bool graphicsMode = false;
    int width = 0;
    int height = 0;
    uint64_t hash = 0;
    std::vector<uint8_t> pixels;
    std::array<uint8_t, 768> palette{};
    ChannelLevels levels{};
  };

  void WaitForTurn(machine::VirtualTime now, bool newPicture);
  const QueuedFrame& Queued(size_t i) const { return queue_[(queueHead_ + i) % queue_.size()]; }
  // The number of queued frames due at page time pageNs.
  size_t DueCount(int64_t pageNs) const;

  RunDigest digest_;
  Pacer pacer_;
  std::vector<QueuedFrame> queue_;
  size_t queueHead_ = 0;   // oldest frame
  size_t queueCount_ = 0;
  bool anyQueued_ = false;
  uint64_t lastQueuedHash_ = 0;
  // The picture on the canvas, kept apart from the queue so that the page
  // can draw it again whenever it needs to (a lost WebGL context).
  std::vector<uint8_t> shownPixels_;
  std::array<uint8_t, 1024> shownColours_{};
  ShownFrame shown_{};
  bool drawnAny_ = false;
  ShownFrame onShow_{};
  Stage stage_;
  // What changed on the canvas since the stage was last painted.
  std::array<int, 4> stageChanged_{};
  // The sound of this turn, one block of contiguous samples at one rate.
  std::vector<int16_t> audio_;
  uint64_t audioFirstFrame_ = 0;
  uint64_t audioFirstTime_ = 0;
  uint32_t audioRateHz_ = 0;
  const machine::Gf1Card* card_ = nullptr;
  ChannelLevels levelsOnShow_{};
  bool stop_ = false;
  uint32_t pendingKeys_ = 0;  // key presses and releases for the machine
  bool heardFresh_ = false;
  bool soundStarted_ = false;
  int64_t heardNs_ = 0;
  int64_t heardPageNs_ = 0;
};

}  // namespace host
