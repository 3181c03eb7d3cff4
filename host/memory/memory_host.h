// The in-memory host of the tests and benchmarks: it keeps what the machine
// puts out (a record and a hash of every frame, every audio sample with its
// time, the bytes on standard output and, when the machine traces, every port
// access), runs unpaced, and never stops a run by itself. No program links it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/core/byte_hash.h"
#include "platform/machine/host_sink.h"

namespace host {

struct FrameRecord {
  uint64_t number;
  machine::VirtualTime time;
  bool graphicsMode;
  int width;      // 320 x 200 in mode 13h, 720 x 400 in text mode
  int height;
  uint64_t hash;  // of the pixels and the palette as displayed
};

class MemoryHost final : public machine::HostSink {
 public:
  // keepPixels: also keep a copy of every frame's pixels and palette
  // (64768 bytes a frame in mode 13h; a whole run is about 5000 frames).
  explicit MemoryHost(bool keepPixels = false) : keepPixels_(keepPixels) {}

  void OnFrame(const machine::VgaFrame& frame) override;
  void OnAudio(const machine::AudioBlock& block) override;
  bool OnStdout(const uint8_t* bytes, size_t count) override;
  void OnStderr(const uint8_t* bytes, size_t count) override;
  void OnPortAccess(const machine::PortAccess& access) override;
  uint32_t TakeKeyPresses() override;

  // Key presses for the machine to take at its next retrace.
  void PressKeys(uint32_t presses) { pendingKeyPresses_ += presses; }

  // Makes the next standard output write fail (a full disk, a closed pipe).
  void FailStdout(bool fail) { failStdout_ = fail; }

  const std::vector<FrameRecord>& Frames() const { return frames_; }
  // Pixels (width x height bytes) and palette (768 bytes) of frame i; only
  // with keepPixels.
  const uint8_t* FramePixels(size_t i) const;
  const uint8_t* FramePalette(size_t i) const;
  // The last frame's pixels and palette, always kept.
  const std::vector<uint8_t>& LastPixels() const { return lastPixels_; }
  const std::vector<uint8_t>& LastPalette() const { return lastPalette_; }

  // Every output sample pair since the card's first block, interleaved.
  const std::vector<int16_t>& Audio() const { return audio_; }
  uint64_t AudioFirstFrame() const { return audioFirstFrame_; }
  machine::VirtualTime AudioFirstFrameTime() const { return audioFirstTime_; }
  uint32_t AudioRateHz() const { return audioRateHz_; }

  const std::string& Stdout() const { return stdout_; }
  const std::string& Stderr() const { return stderr_; }
  const std::vector<machine::PortAccess>& Trace() const { return trace_; }
  void ClearTrace() { trace_.clear(); }

  // A hash over all frames, the audio and stdout: equal runs give equal hashes.
  uint64_t RunHash() const;

 private:
  bool keepPixels_;
  bool failStdout_ = false;
  std::vector<FrameRecord> frames_;
  std::vector<uint8_t> keptPixels_;
  std::vector<size_t> keptPixelOffsets_;  // where frame i's pixels start in keptPixels_
  std::vector<uint8_t> keptPalettes_;
  std::vector<uint8_t> lastPixels_;
  std::vector<uint8_t> lastPalette_;
  std::vector<int16_t> audio_;
  uint64_t audioFirstFrame_ = 0;
  machine::VirtualTime audioFirstTime_ = 0;
  uint32_t audioRateHz_ = 0;
  std::string stdout_;
  std::string stderr_;
  uint32_t pendingKeyPresses_ = 0;
  std::vector<machine::PortAccess> trace_;
};

}  // namespace host
