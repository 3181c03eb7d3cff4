// The presentation as a video file with sound, through FFmpeg's libraries:
// H.264 at the VGA's own frame rate (25175000 / 359200 Hz, kept as the exact
// fraction), one video frame for every retrace, or at a camera's 60 or 50
// fps, each frame then the VGA frame on display at its instant; and the
// card's output at 44100 Hz stereo, FLAC in Matroska (.mkv) or AAC in MP4
// (.mp4), the MP4's index at the front so that it plays while it loads.
// Lossless, the picture is RGB itself, exactly the scaled picture in every
// decoded pixel (x264 at a quantizer of 0, High 4:4:4 Predictive, the
// planes in H.264's GBR order).
// Both streams start at power-on and their timestamps are virtual time: a
// VGA frame is shown from its retrace to the next, as on the monitor (and in
// the window), and each sound sample at the moment the card put it out.
//
// The encoded bytes depend on the request alone, never on the host: x264's
// output changes with its thread count, so that count is fixed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/core/recording_request.h"
#include "host/record/encoder_thread.h"
#include "host/record/frame_copy.h"
#include "host/record/frame_scaler.h"
#include "host/record/output_file.h"
#include "platform/machine/host_sink.h"
#include "platform/machine/timing.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace host::record {

enum class MediaContainer { kMatroska, kMp4 };

// The video's frame rate, reduced: 25175000 / 359200 = 125875 / 1796.
inline constexpr int kVideoRateNumerator = 125875;
inline constexpr int kVideoRateDenominator = 1796;
static_assert(uint64_t{kVideoRateNumerator} * machine::kVgaDotsPerFrame ==
              uint64_t{kVideoRateDenominator} * machine::kVgaDotClockHz);

// The video's clock: four dots of the VGA, the finest step that divides a
// line and whose rate is a whole number (an MP4 time scale must be).
inline constexpr uint64_t kVideoDotsPerTick = 4;
inline constexpr uint64_t kVideoClockHz = machine::kVgaDotClockHz / kVideoDotsPerTick;
inline constexpr uint64_t kVideoTicksPerFrame = machine::kVgaDotsPerFrame / kVideoDotsPerTick;
static_assert(machine::kVgaDotClockHz % kVideoDotsPerTick == 0 &&
              machine::kVgaDotsPerLine % kVideoDotsPerTick == 0);

// Virtual time on the video's clock, to the nearest tick.
int64_t VideoTicksAt(machine::VirtualTime t);

// The frames x264 encodes at once; fixed, so that every host writes the
// same bytes. More mostly wait on each other's reference rows.
inline constexpr int kEncoderThreads = 10;

// What the request asks of the video.
struct VideoSettings {
  int width = 1440;
  int height = 1080;
  PictureAspect aspect = PictureAspect::k4x3;
  int crf = kDefaultCrf;
  ChromaFormat chroma = ChromaFormat::k420;
  VideoRate rate = VideoRate::kVga;
  bool lossless = false;   // RGB, exactly the scaled picture; crf and chroma unused
  bool scanlines = false;  // the scanline profile on the 200-line pictures
  int audioKbps = kDefaultAudioKbps;  // AAC; FLAC takes what it needs
};
inline VideoSettings VideoSettingsOf(const RecordingRequest& request) {
  return {request.videoWidth, request.videoHeight, request.aspect,   request.crf,
          request.chroma,     request.rate,        request.lossless, request.scanlines,
          request.audioKbps};
}

// A camera's frame rate in frames a second; 0 for every VGA frame.
int CameraRate(VideoRate rate);

class MediaWriter {
 public:
  MediaWriter() = default;
  ~MediaWriter();
  MediaWriter(const MediaWriter&) = delete;
  MediaWriter& operator=(const MediaWriter&) = delete;

  bool Open(const std::string& path, MediaContainer container, const VideoSettings& video,
            std::string& error);
  bool WriteFrame(const machine::VgaFrame& frame, std::string& error);
  // Interleaved 16-bit stereo at 44100 Hz, continuing the sound so far.
  bool WriteAudio(const int16_t* samples, size_t frames, std::string& error);
  // Drains both encoders, writes the index and moves the file to its name.
  bool Finish(std::string& error);
  void Abandon();

  uint64_t VideoFrames() const { return videoFrames_; }

 private:
  bool OpenOutput(std::string& error);
  void CloseOutput();
  bool OpenVideo(const VideoSettings& video, std::string& error);
  // Scales frame (or reuses the picture when nothing changed) and queues it.
  bool SubmitPicture(const machine::VgaFrame& frame, int64_t pts, std::string& error);
  // A camera's frames whose instant comes before `until`, showing `shown`.
  bool SubmitCameraFrames(const machine::VgaFrame& shown, machine::VirtualTime until, std::string& error);
  bool OpenAudio(MediaContainer container, int audioKbps, std::string& error);
  bool SubmitAudio(size_t frames, std::string& error);
  // Sends one frame (nullptr: the end) and writes every packet that comes out.
  bool Encode(AVCodecContext* encoder, AVStream* stream, AVFrame* frame, std::string& error);
  std::string Failure(const char* what, int code) const;
  void Close();

  AVFrame* TakePicture(std::string& error);

  OutputFile file_;
  int descriptor_ = -1;  // file_'s, which the muxer writes through
  AVFormatContext* format_ = nullptr;
  AVCodecContext* videoEncoder_ = nullptr;
  AVCodecContext* audioEncoder_ = nullptr;
  AVStream* videoStream_ = nullptr;
  AVStream* audioStream_ = nullptr;
  AVPacket* packet_ = nullptr;  // the encoder thread's, and the finish's after it
  std::optional<FrameScaler> scaler_;
  bool headerWritten_ = false;
  uint64_t videoFrames_ = 0;
  int64_t lastVideoPts_ = -1;
  int cameraRate_ = 0;          // 0: every VGA frame
  int64_t videoFrameTicks_ = 0;  // one frame's length on the video's clock
  FrameCopy shown_;              // with a camera: the VGA frame on display
  FrameCopy scaledFrom_;         // what lastPicture_ shows
  AVFrame* lastPicture_ = nullptr;  // shares the last scaled picture's buffers
  int64_t audioPts_ = 0;              // output frames handed to the audio encoder
  std::vector<int16_t> pendingAudio_;  // interleaved, less than one encoder frame

  PicturePool pictures_;
  EncoderThread encoder_;
};

}  // namespace host::record
