// The video module's entry points (see media_output.h): the MediaWriter and
// libswresample, for a recorder that has no FFmpeg of its own.
extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "host/record/media_output.h"
#include "host/record/media_writer.h"

namespace host::record {
namespace {

// Each call passes unchanged to a MediaWriter held by value, so the writer lives exactly as long
// as this object and a caller needs only the MediaOutput interface.
class ModuleMediaWriter final : public MediaOutput {
 public:
  bool Open(const std::string& path, MediaContainer container, const VideoSettings& video,
            std::string& error) override {
    return writer_.Open(path, container, video, error);
  }
  bool WriteFrame(const machine::VgaFrame& frame, std::string& error) override {
    return writer_.WriteFrame(frame, error);
  }
  bool WriteAudio(const int16_t* samples, size_t frames, std::string& error) override {
    return writer_.WriteAudio(samples, frames, error);
  }
  bool Finish(std::string& error) override { return writer_.Finish(error); }
  void Abandon() override { writer_.Abandon(); }
  uint64_t VideoFrames() const override { return writer_.VideoFrames(); }

 private:
  MediaWriter writer_;
};

// Both sides are interleaved 16-bit stereo, so only the rate changes. A failed allocation or init
// returns null, with whatever was allocated freed first.
SwrContext* OpenStereoResampler(int inRateHz, int outRateHz) {
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;  // FFmpeg 5.1 takes it non-const
  SwrContext* resampler = nullptr;
  if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, outRateHz, &stereo, AV_SAMPLE_FMT_S16,
                          inRateHz, 0, nullptr) < 0 ||
      swr_init(resampler) < 0) {
    swr_free(&resampler);
    return nullptr;
  }
  return resampler;
}

// Interleaved samples count as one plane, hence the one-entry arrays. A null in is passed on as a
// null plane array, which tells swr_convert to drain the frames it still holds. Returns the frames
// written to out, or a negative FFmpeg error.
int ConvertStereo(SwrContext* resampler, int16_t* out, int outFrames, const int16_t* in, int inFrames) {
  uint8_t* outPlanes[] = {reinterpret_cast<uint8_t*>(out)};
  const uint8_t* inPlanes[] = {reinterpret_cast<const uint8_t*>(in)};
  return swr_convert(resampler, outPlanes, outFrames, in != nullptr ? inPlanes : nullptr, inFrames);
}

// An upper bound, counting frames held from earlier calls, so an out buffer of this size fits the
// next ConvertStereo with inFrames.
int OutFrames(SwrContext* resampler, int inFrames) { return swr_get_out_samples(resampler, inFrames); }

void CloseResampler(SwrContext** resampler) { swr_free(resampler); }

// Filled by position: the order must match the members of ResamplerCalls. Static storage keeps the
// address handed out below valid while the module stays loaded.
constexpr ResamplerCalls kResamplerCalls = {&OpenStereoResampler, &ConvertStereo, &OutFrames, &CloseResampler};

}  // namespace
}  // namespace host::record

extern "C" {

// C linkage keeps the symbol's name unmangled. Nothing here keeps the new object, so the caller
// must delete it.
__attribute__((visibility("default"))) host::record::MediaOutput* SammalkuuOpenMediaWriter() {
  // The encoders' own chatter would bury the progress line, and a failure
  // is reported once, in our words.
  av_log_set_level(AV_LOG_FATAL);
  return new host::record::ModuleMediaWriter();
}

__attribute__((visibility("default"))) const host::record::ResamplerCalls* SammalkuuResamplerCalls() {
  return &host::record::kResamplerCalls;
}

}  // extern "C"
