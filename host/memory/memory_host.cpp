/*
 * Collects what the machine delivers through its callbacks so that a test can read it back
 * afterwards. Each frame becomes a record with a hash, while samples, output bytes and port
 * accesses are appended in order of arrival. RunHash later folds the records, the audio and stdout
 * into one number.
 */
#include "host/memory/memory_host.h"

#include <cassert>
#include <cstring>

#include "host/core/byte_hash.h"

namespace host {

namespace {
constexpr size_t kPaletteBytes = 256 * 3;
}  // namespace

void MemoryHost::OnFrame(const machine::VgaFrame& frame) {
  const size_t pixelBytes = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
  uint64_t hash = HashBytes(frame.pixels, pixelBytes);
  // Seeded with the pixels' hash, so a change of palette alone also changes the frame's hash.
  hash = HashBytes(frame.palette, kPaletteBytes, hash);
  frames_.push_back({frame.number, frame.time, frame.graphicsMode, frame.width, frame.height, hash});
  lastPixels_.assign(frame.pixels, frame.pixels + pixelBytes);
  lastPalette_.assign(frame.palette, frame.palette + kPaletteBytes);
  if (keepPixels_) {
    // Taken before the insert, since frames differ in size: after one of 320 x 200 and one of 720
    // x 400, the third starts at 64000 + 288000 = 352000.
    keptPixelOffsets_.push_back(keptPixels_.size());
    keptPixels_.insert(keptPixels_.end(), frame.pixels, frame.pixels + pixelBytes);
    keptPalettes_.insert(keptPalettes_.end(), frame.palette, frame.palette + kPaletteBytes);
  }
}

void MemoryHost::OnAudio(const machine::AudioBlock& block) {
  // An empty block leaves audio_ empty, so the next one sets the start again.
  if (audio_.empty()) {
    audioFirstFrame_ = block.firstFrame;
    audioFirstTime_ = block.firstFrameTime;
  }
  audioRateHz_ = block.rateHz;
  audio_.insert(audio_.end(), block.samples, block.samples + 2 * size_t{block.frames});
}

bool MemoryHost::OnStdout(const uint8_t* bytes, size_t count) {
  if (failStdout_) return false;
  stdout_.append(reinterpret_cast<const char*>(bytes), count);
  return true;
}

void MemoryHost::OnStderr(const uint8_t* bytes, size_t count) {
  stderr_.append(reinterpret_cast<const char*>(bytes), count);
}

uint32_t MemoryHost::TakeKeyPresses() {
  const uint32_t presses = pendingKeyPresses_;
  pendingKeyPresses_ = 0;
  return presses;
}

void MemoryHost::OnPortAccess(const machine::PortAccess& access) { trace_.push_back(access); }

const uint8_t* MemoryHost::FramePixels(size_t i) const {
  assert(keepPixels_ && i < frames_.size());
  return keptPixels_.data() + keptPixelOffsets_[i];
}

const uint8_t* MemoryHost::FramePalette(size_t i) const {
  assert(keepPixels_ && i < frames_.size());
  // Palettes all have one size, so no offset table is needed: frame 2 starts at 1536.
  return keptPalettes_.data() + i * kPaletteBytes;
}

uint64_t MemoryHost::RunHash() const {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (const FrameRecord& f : frames_) {
    hash = HashBytes(&f.hash, sizeof f.hash, hash);
    // Equal pictures shown at other times give another hash; stderr and the port trace do not
    // count.
    hash = HashBytes(&f.time, sizeof f.time, hash);
  }
  hash = HashBytes(audio_.data(), audio_.size() * sizeof(int16_t), hash);
  hash = HashBytes(stdout_.data(), stdout_.size(), hash);
  return hash;
}

}  // namespace host
