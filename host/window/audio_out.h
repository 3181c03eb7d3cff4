// The speakers through SDL2: 16-bit stereo at 44100 Hz on the default
// device, fed through SDL's queue. Blocks at another rate (the card runs
// slower with more than 14 voices active) are resampled on the way in.
// Used by the window host and by sammalkuu-mod's play.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/host_sink.h"

namespace host {

class AudioOut {
 public:
  static constexpr uint32_t kRateHz = 44100;
  static constexpr uint32_t kChannels = 2;
  static constexpr uint32_t kFrameBytes = kChannels * sizeof(int16_t);

  AudioOut();
  ~AudioOut();
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  // Opens the device with a buffer of bufferFrames; false with SDL's reason.
  bool Open(uint16_t bufferFrames, std::string& reason);
  // Closes the device; what is still queued is dropped.
  void Close();
  bool IsOpen() const { return device_ != 0; }
  // False for SDL's dummy and disk devices, which take sound at a pace of
  // their own making, not the speakers': no clock to follow.
  bool KeepsRealTime() const { return keepsRealTime_; }

  // The device's own buffer, as time.
  int64_t DeviceBufferNs() const { return deviceBufferNs_; }
  // The sound waiting in the queue, as time and as bytes.
  int64_t QueuedNs() const;
  uint32_t QueuedBytes() const;
  void Clear();
  // Holds the sound where it is; what is queued stays for the resume.
  void Pause(bool paused);

  void QueueSilence(int64_t ns);
  void Queue(const machine::AudioBlock& block);

 private:
  void QueueFrames(const int16_t* samples, uint32_t frames);

  uint32_t device_ = 0;
  bool subsystemStarted_ = false;
  int64_t deviceBufferNs_ = 0;
  bool keepsRealTime_ = false;
  struct Resampler;
  std::unique_ptr<Resampler> resampler_;
  std::vector<int16_t> silence_;
};

// The length of frames at rateHz, in nanoseconds.
int64_t FramesToNs(uint64_t frames, uint32_t rateHz);

}  // namespace host
