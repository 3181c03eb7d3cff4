/*
 * Turns separate audio blocks into one continuous stream for the sink, with length_ as the current
 * position. Add checks whether a block continues the last one; if not, it drains the resampler and
 * lets MoveTo pad with silence or set frames to drop. Samples then go through Emit, directly or by
 * way of the resampler. Finish has to end the stream, because the destructor closes the resampler
 * without draining it.
 */
#include "host/record/audio_timeline.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <utility>

#include "host/record/media_output.h"

namespace host::record {

uint64_t OutputFramesAt(machine::VirtualTime t) {
  // Split so that the product cannot overflow for any run length.
  const uint64_t seconds = t / machine::kNanosecondsPerSecond;
  const uint64_t rest = t % machine::kNanosecondsPerSecond;
  // Half the divisor is added to round to the nearest: 10,000 ns is 0.441 frames and gives 0,
  // 20,000 ns is 0.882 and gives 1.
  return seconds * kRecordRateHz +
         (rest * kRecordRateHz + machine::kNanosecondsPerSecond / 2) / machine::kNanosecondsPerSecond;
}

AudioTimeline::AudioTimeline(Sink sink) : sink_(std::move(sink)) {}

AudioTimeline::~AudioTimeline() {
  if (resampler_ != nullptr) resamplerCalls_->close(&resampler_);
}

// Dropped frames do not count in length_: with 30 to drop, a call with 100 frames hands over the
// last 70 and adds 70.
void AudioTimeline::Emit(const int16_t* samples, size_t frames) {
  const size_t dropped = static_cast<size_t>(std::min<uint64_t>(dropFrames_, frames));
  dropFrames_ -= dropped;
  frames -= dropped;
  if (frames == 0) return;
  sink_(samples + 2 * dropped, frames);
  length_ += frames;
}

// The sink cannot take frames back, so an overrun is settled from what comes next: at length_
// 1000, position 990 drops the next 10 frames.
void AudioTimeline::MoveTo(uint64_t position) {
  if (position < length_) {
    dropFrames_ = length_ - position;
    return;
  }
  dropFrames_ = 0;
  PadTo(position);
}

void AudioTimeline::PadTo(uint64_t frames) {
  static const std::vector<int16_t> kSilence(2 * 4096, 0);
  while (length_ < frames) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(frames - length_, kSilence.size() / 2));
    sink_(kSilence.data(), n);
    length_ += n;
  }
}

// libswresample comes with the video module, which only a rate other than
// the recording's own makes a WAV recording load.
bool AudioTimeline::OpenResampler(uint32_t rateHz) {
  std::string error;
  resamplerCalls_ = Resampler(error);
  if (resamplerCalls_ == nullptr) return false;
  resampler_ = resamplerCalls_->open(static_cast<int>(rateHz), static_cast<int>(kRecordRateHz));
  return resampler_ != nullptr;
}

void AudioTimeline::CloseResampler() {
  if (resampler_ == nullptr) return;
  for (;;) {
    scratch_.resize(2 * 4096);
    const int n = resamplerCalls_->convert(resampler_, scratch_.data(), 4096, nullptr, 0);
    if (n <= 0) break;
    Emit(scratch_.data(), static_cast<size_t>(n));
  }
  resamplerCalls_->close(&resampler_);
}

void AudioTimeline::Add(const machine::AudioBlock& block) {
  if (block.frames == 0 || block.rateHz == 0) return;
  const bool follows = receivedAny_ && block.rateHz == lastRateHz_ && block.firstFrame == lastEndFrame_;
  if (!follows) {
    // Drained before the move, since the old stretch's tail raises length_, which MoveTo compares
    // with the new position.
    CloseResampler();
    MoveTo(OutputFramesAt(block.firstFrameTime));
    if (block.rateHz != kRecordRateHz && !OpenResampler(block.rateHz)) {
      // Cannot happen with a sane rate; the stretch stays silent rather
      // than shifting what follows.
      assert(false && "resampler setup failed");
    }
  }
  receivedAny_ = true;
  lastRateHz_ = block.rateHz;
  lastEndFrame_ = block.firstFrame + block.frames;

  if (block.rateHz == kRecordRateHz) {
    Emit(block.samples, block.frames);
    return;
  }
  // length_ stands still here; the next block that does not follow fills the stretch with silence
  // through MoveTo.
  if (resampler_ == nullptr) return;
  const int capacity = resamplerCalls_->outFrames(resampler_, static_cast<int>(block.frames));
  scratch_.resize(2 * static_cast<size_t>(std::max(capacity, 1)));
  const int n = resamplerCalls_->convert(resampler_, scratch_.data(), capacity, block.samples,
                                         static_cast<int>(block.frames));
  if (n > 0) Emit(scratch_.data(), static_cast<size_t>(n));
}

void AudioTimeline::Finish() { CloseResampler(); }

}  // namespace host::record
