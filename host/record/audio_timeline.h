// The card's output laid out on the recording's own time line: one stream of
// 16-bit stereo at 44100 Hz that starts at power-on (virtual time 0), like the
// video, so the two stay in sync however they are played.
//
// Blocks at 44100 Hz that follow each other pass through unchanged, sample for
// sample. A block that does not follow the one before (the first one, or one
// after a gap) is placed by its virtual time, with silence in between. A block
// at another rate (the card with more than 14 active voices) is resampled to
// 44100 Hz; the few samples by which a resampled stretch may overrun the next
// block's time are dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/machine/host_sink.h"
#include "platform/machine/timing.h"

struct SwrContext;

namespace host::record {

struct ResamplerCalls;  // media_output.h

inline constexpr uint32_t kRecordRateHz = machine::kGf1VoiceClockHz / machine::kGf1MinVoices;

// The output frame that is due at virtual time t, rounded to the nearest.
uint64_t OutputFramesAt(machine::VirtualTime t);

class AudioTimeline {
 public:
  // Receives the stream in order: interleaved left, right pairs.
  using Sink = std::function<void(const int16_t* samples, size_t frames)>;

  explicit AudioTimeline(Sink sink);
  ~AudioTimeline();
  AudioTimeline(const AudioTimeline&) = delete;
  AudioTimeline& operator=(const AudioTimeline&) = delete;

  void Add(const machine::AudioBlock& block);
  // Puts out what a resampler still holds; the stream ends here.
  void Finish();
  // Silence up to this length (for a run without a card).
  void PadTo(uint64_t frames);

  bool ReceivedAny() const { return receivedAny_; }
  uint64_t Length() const { return length_; }  // output frames so far

 private:
  void Emit(const int16_t* samples, size_t frames);
  void MoveTo(uint64_t position);
  void CloseResampler();
  bool OpenResampler(uint32_t rateHz);

  Sink sink_;
  bool receivedAny_ = false;
  uint64_t length_ = 0;         // output frames handed to the sink
  uint64_t dropFrames_ = 0;     // output frames still to drop (an overrun)
  uint32_t lastRateHz_ = 0;
  uint64_t lastEndFrame_ = 0;   // the card's frame index after the last block
  SwrContext* resampler_ = nullptr;
  const ResamplerCalls* resamplerCalls_ = nullptr;  // the video module's, once needed
  std::vector<int16_t> scratch_;
};

}  // namespace host::record
