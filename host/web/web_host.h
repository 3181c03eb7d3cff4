// The browser host: the emulated VGA on the page's canvas and the sound card
// through the page's AudioWorklet, paced to the page's clock. The run lives
// on the browser's one thread: where the window host would sleep, this one
// gives the event loop its turn (emscripten_sleep, through Asyncify), and
// the page calls in between to take the frame that is due and to say what
// the speakers are playing.
//
// Frames wait in a short queue until their time comes round, so the picture
// is shown when its sound is heard; every frame and every sample also goes
// into the run's digest, which the page shows for tests to compare with a
// native run.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "host/core/pacer.h"
#include "host/core/run_digest.h"
#include "platform/machine/host_sink.h"

namespace host {

// What the page needs of the frame it is to draw.
struct ShownFrame {
  const uint8_t* rgba;  // width x height pixels, 4 bytes each
  int width;
  int height;
  uint64_t number;
  machine::VirtualTime time;
  bool graphicsMode;
  bool pictureChanged;  // false: the canvas shows this picture already (rgba is stale)
  uint64_t hash;
};

class WebHost final : public machine::HostSink {
 public:
  static constexpr size_t kQueuedFrames = 16;

  // leadNs: how far the run may go ahead of what is heard; it must cover
  // the browser's own output latency as well as the window's lead.
  explicit WebHost(int64_t leadNs);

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
  // The newest frame due at page time pageNs, or nullptr when the one on
  // the canvas is still the one to show.
  const ShownFrame* FrameDue(int64_t pageNs);
  // The virtual time being shown at page time pageNs (before the first
  // frame: 0).
  int64_t ShownTime(int64_t pageNs) const;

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
  };

  void WaitForTurn(machine::VirtualTime now);

  RunDigest digest_;
  Pacer pacer_;
  std::array<QueuedFrame, kQueuedFrames> queue_;
  size_t queueHead_ = 0;   // oldest frame
  size_t queueCount_ = 0;
  uint64_t shownNumber_ = UINT64_MAX;
  std::vector<uint8_t> rgba_;
  ShownFrame shown_{};
  bool stop_ = false;
  uint32_t pendingKeys_ = 0;  // key presses and releases for the machine
  bool heardFresh_ = false;
  bool soundStarted_ = false;
  int64_t heardNs_ = 0;
  int64_t heardPageNs_ = 0;
};

}  // namespace host
