// A fingerprint of a whole run that two builds of the program can compare:
// the hash of every frame (its pixels at the frame's own size and its
// palette) with its time and size, and one hash each of the sound and of the
// bytes on standard output. The browser page and a native run of the same
// PC must give the same digest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/host_sink.h"

namespace host {

struct FrameDigest {
  uint64_t number;
  machine::VirtualTime time;
  int width;
  int height;
  uint64_t hash;
};

class RunDigest final : public machine::HostSink {
 public:
  void OnFrame(const machine::VgaFrame& frame) override;
  void OnAudio(const machine::AudioBlock& block) override;
  bool OnStdout(const uint8_t* bytes, size_t count) override;

  const std::vector<FrameDigest>& Frames() const { return frames_; }
  uint64_t AudioHash() const { return audioHash_; }
  uint64_t AudioFrames() const { return audioFrames_; }
  uint64_t StdoutHash() const { return stdoutHash_; }
  uint64_t StdoutBytes() const { return stdoutBytes_; }

  // One line of JSON: {"frames":[[number,timeNs,width,height,"hash"],...],
  // "audioFrames":N,"audioHash":"...","stdoutBytes":N,"stdoutHash":"...",
  // "exitCode":N}. Hashes as 16 hex digits, since JSON numbers lose bits.
  std::string Json(int exitCode) const;

 private:
  std::vector<FrameDigest> frames_;
  uint64_t audioHash_ = kSeed;
  uint64_t audioFrames_ = 0;
  uint64_t stdoutHash_ = kSeed;
  uint64_t stdoutBytes_ = 0;
  static constexpr uint64_t kSeed = 0xcbf29ce484222325ull;
};

// The hash of a frame as RunDigest and the page's display take it.
uint64_t FrameHash(const machine::VgaFrame& frame);

}  // namespace host
