#include "host/sammalkuu_mod/sound_out.h"

#include <algorithm>

#include "host/sammalkuu_mod/sound_destination.h"

namespace modtool {

namespace {

constexpr size_t kChannels = 2;
// Written at once at the least: 64 KB.
constexpr size_t kLeastChunkFrames = 16384;

uint64_t FullScaleSamples(const int16_t* samples, size_t count) {
  uint64_t n = 0;
  for (size_t i = 0; i < count; ++i) n += samples[i] == INT16_MAX || samples[i] == INT16_MIN;
  return n;
}

}  // namespace

size_t ClickFadeFrames(const std::vector<int16_t>& samples) {
  if (samples.size() < kChannels) return 0;
  const bool sounding = samples[samples.size() - 1] != 0 || samples[samples.size() - 2] != 0;
  return sounding ? std::min(kClickFadeFrames, samples.size() / kChannels) : 0;
}

void FadeOutEnd(std::vector<int16_t>& samples, size_t frames) {
  const size_t total = samples.size() / kChannels;
  frames = std::min(frames, total);
  if (frames == 0) return;
  const size_t first = total - frames;
  for (size_t k = 0; k < frames; ++k) {
    // From just below full level down to 0 on the last frame.
    const int64_t remaining = static_cast<int64_t>(frames - 1 - k);
    for (size_t c = 0; c < kChannels; ++c) {
      int16_t& s = samples[(first + k) * kChannels + c];
      s = static_cast<int16_t>(int64_t{s} * remaining / static_cast<int64_t>(frames));
    }
  }
}

// The held frames move to the front of the buffer after each chunk: with a
// chunk at least as long as what is held, each sample moves at most once.
SoundOut::SoundOut(std::optional<size_t> fadeFrames)
    : fadeFrames_(fadeFrames),
      holdFrames_(fadeFrames.value_or(kClickFadeFrames)),
      chunkFrames_(std::max(holdFrames_, kLeastChunkFrames)) {}

SoundOut::~SoundOut() = default;

bool SoundOut::Open(const std::string& path, SoundFormat format, int stdoutFd, std::string& error) {
  destination_ = path.empty() ? OpenStandardOutputWav(stdoutFd, error) : OpenSoundFile(path, format, error);
  return destination_ != nullptr;
}

void SoundOut::Add(const int16_t* samples, size_t frames) {
  clipped_ += FullScaleSamples(samples, kChannels * frames);
  if (Failed()) return;
  held_.insert(held_.end(), samples, samples + kChannels * frames);
  const size_t heldFrames = held_.size() / kChannels;
  if (heldFrames < holdFrames_ + chunkFrames_) return;
  const size_t out = heldFrames - holdFrames_;
  WriteOut(held_.data(), out);
  held_.erase(held_.begin(), held_.begin() + static_cast<ptrdiff_t>(kChannels * out));
}

void SoundOut::WriteOut(const int16_t* samples, size_t frames) {
  if (!Failed() && !destination_->Write(samples, frames, error_) && error_.empty()) error_ = "writing failed";
}

bool SoundOut::Finish(std::string& error) {
  FadeOutEnd(held_, fadeFrames_ ? *fadeFrames_ : ClickFadeFrames(held_));
  WriteOut(held_.data(), held_.size() / kChannels);
  held_.clear();
  if (!Failed() && !destination_->Finish(error_) && error_.empty()) error_ = "writing failed";
  destination_.reset();  // a file that failed is removed now
  error = error_;
  return error_.empty();
}

}  // namespace modtool
