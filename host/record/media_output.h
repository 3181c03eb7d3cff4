// The recorder's doors into the video module (sammalkuu-video.so, FFmpeg),
// which is loaded only when a video is recorded or the card's sound must be
// resampled: a WAV or PNG recording and a song render never load FFmpeg.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/record/media_writer.h"
#include "platform/machine/host_sink.h"

struct SwrContext;

namespace host::record {

// What MediaWriter does, behind the module's boundary.
class MediaOutput {
 public:
  virtual ~MediaOutput() = default;
  virtual bool Open(const std::string& path, MediaContainer container, const VideoSettings& video,
                    std::string& error) = 0;
  virtual bool WriteFrame(const machine::VgaFrame& frame, std::string& error) = 0;
  virtual bool WriteAudio(const int16_t* samples, size_t frames, std::string& error) = 0;
  virtual bool Finish(std::string& error) = 0;
  virtual void Abandon() = 0;
  virtual uint64_t VideoFrames() const = 0;  // in the file, at its own rate
};

// A MediaWriter from the video module; nullptr with a one-line reason.
std::unique_ptr<MediaOutput> OpenMediaOutput(std::string& error);

// libswresample's calls that AudioTimeline makes, from the video module.
struct ResamplerCalls {
  // A stereo 16-bit resampler from inRateHz to outRateHz, initialised;
  // nullptr if it cannot be had.
  SwrContext* (*open)(int inRateHz, int outRateHz);
  int (*convert)(SwrContext* resampler, int16_t* out, int outFrames, const int16_t* in, int inFrames);
  int (*outFrames)(SwrContext* resampler, int inFrames);
  void (*close)(SwrContext** resampler);
};

// The calls, loading the module on first use; nullptr with a reason.
const ResamplerCalls* Resampler(std::string& error);

}  // namespace host::record
