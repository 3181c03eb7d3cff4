#include "host/record/media_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/core/errno_text.h"
#include "host/record/audio_timeline.h"
#include "host/record/read_back.h"

namespace host::record {

namespace {

constexpr AVRational kVideoTimeBase = {1, static_cast<int>(kVideoClockHz)};
constexpr AVRational kVideoFrameRate = {kVideoRateNumerator, kVideoRateDenominator};
constexpr AVRational kAudioTimeBase = {1, static_cast<int>(kRecordRateHz)};
// A keyframe every two seconds or so keeps seeking quick.
constexpr int kKeyframeInterval = 140;
// For an encoder that takes any frame size.
constexpr int kDefaultAudioFrameSize = 4096;
constexpr machine::VirtualTime kVgaFrameNs =
    machine::kVgaDotsPerFrame * machine::kNanosecondsPerSecond / machine::kVgaDotClockHz;
constexpr int kLookaheadThreads = 2;
// Pictures in flight between the scaling and the encoder.
constexpr int kPicturePool = 4;

// AVERROR(e) of a system error e is -e; FFmpeg's own codes are far below.
constexpr int kMostErrno = 4096;

// What the muxer writes goes through a buffer of this size to the file.
constexpr int kOutputBufferBytes = 64 * 1024;

#if LIBAVFORMAT_VERSION_MAJOR >= 61
using OutputBytes = const uint8_t*;
#else
using OutputBytes = uint8_t*;
#endif

// The muxer writes to our own descriptor rather than opening the name
// again: the file it writes is the one that was created safely.
int WriteToDescriptor(void* opaque, OutputBytes bytes, int count) {
  const int fd = *static_cast<const int*>(opaque);
  if (!WriteAll(fd, bytes, static_cast<size_t>(count))) return AVERROR(errno);
  return count;
}

// A system error in the system's words (errno_text.h: the file size limit,
// a stop signal while a pipe's reader does not read); FFmpeg's own as it
// gives them.
std::string AvErrorText(int code) {
  if (code < 0 && code > -kMostErrno) return ErrnoText(AVUNERROR(code));
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace

int CameraRate(VideoRate rate) {
  switch (rate) {
    case VideoRate::kVga: return 0;
    case VideoRate::k60: return 60;
    case VideoRate::k50: return 50;
  }
  return 0;
}

int64_t VideoTicksAt(machine::VirtualTime t) {
  const uint64_t seconds = t / machine::kNanosecondsPerSecond;
  const uint64_t rest = t % machine::kNanosecondsPerSecond;
  return static_cast<int64_t>(seconds * kVideoClockHz +
                              (rest * kVideoClockHz + machine::kNanosecondsPerSecond / 2) /
                                  machine::kNanosecondsPerSecond);
}

MediaWriter::~MediaWriter() { Abandon(); }

std::string MediaWriter::Failure(const char* what, int code) const {
  return std::string(what) + " " + file_.Path() + ": " + AvErrorText(code);
}

bool MediaWriter::Open(const std::string& path, MediaContainer container, const VideoSettings& video,
                       std::string& error) {
  // Matroska streams; an MP4's index is written last, at the front.
  const OutputTarget target = container == MediaContainer::kMatroska ? OutputTarget::kAnything : OutputTarget::kSeekable;
  if (!file_.Prepare(path, target, error)) return false;
  const char* formatName = container == MediaContainer::kMatroska ? "matroska" : "mp4";
  int code = avformat_alloc_output_context2(&format_, nullptr, formatName, path.c_str());
  if (code < 0) {
    error = Failure("cannot write", code);
    Abandon();
    return false;
  }
  // No random identifiers or dates: the same run gives the same file.
  format_->flags |= AVFMT_FLAG_BITEXACT;
  if (!OpenVideo(video, error) || !OpenAudio(container, video.audioKbps, error)) {
    Abandon();
    return false;
  }
  if (!OpenOutput(error)) {
    Abandon();
    return false;
  }
  // The index at the front, so that a player can start before the whole
  // file has come: the muxer moves it there once the file is complete, by
  // reading the file back, which only a file of ours allows (a device
  // written in place gets the index at the end).
  AVDictionary* muxerOptions = nullptr;
  if (container == MediaContainer::kMp4 && !file_.InPlace()) {
    LetMuxerReadBack(*format_, &descriptor_);
    av_dict_set(&muxerOptions, "movflags", "+faststart", 0);
  }
  code = avformat_write_header(format_, &muxerOptions);
  av_dict_free(&muxerOptions);
  if (code < 0) {
    error = Failure("writing", code);
    Abandon();
    return false;
  }
  headerWritten_ = true;
  packet_ = av_packet_alloc();
  if (packet_ == nullptr) {
    error = Failure("writing", AVERROR(ENOMEM));
    Abandon();
    return false;
  }
  encoder_.Start(
      [this](AVFrame* frame, bool isVideo, std::string& why) {
        return isVideo ? Encode(videoEncoder_, videoStream_, frame, why) : Encode(audioEncoder_, audioStream_, frame, why);
      },
      pictures_);
  return true;
}

bool MediaWriter::OpenOutput(std::string& error) {
  descriptor_ = file_.Open(error);
  if (descriptor_ < 0) return false;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kOutputBufferBytes));
  if (buffer == nullptr) {
    error = Failure("cannot write", AVERROR(ENOMEM));
    return false;
  }
  const bool seekable = file_.Seekable();
  format_->pb = avio_alloc_context(buffer, kOutputBufferBytes, 1, &descriptor_, nullptr, WriteToDescriptor,
                                   seekable ? SeekDescriptor : nullptr);
  if (format_->pb == nullptr) {
    av_free(buffer);
    error = Failure("cannot write", AVERROR(ENOMEM));
    return false;
  }
  format_->pb->seekable = seekable ? AVIO_SEEKABLE_NORMAL : 0;
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  return true;
}

void MediaWriter::CloseOutput() {
  if (format_ == nullptr || format_->pb == nullptr) return;
  av_freep(&format_->pb->buffer);
  avio_context_free(&format_->pb);
}

bool MediaWriter::OpenVideo(const VideoSettings& video, std::string& error) {
  const int width = video.width;
  const int height = video.height;
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (codec == nullptr) codec = avcodec_find_encoder(AV_CODEC_ID_H264);
  if (codec == nullptr) {
    error = "cannot write " + file_.Path() + ": this FFmpeg has no H.264 encoder";
    return false;
  }
  videoEncoder_ = avcodec_alloc_context3(codec);
  if (videoEncoder_ == nullptr) {
    error = Failure("cannot write", AVERROR(ENOMEM));
    return false;
  }
  videoEncoder_->width = width;
  videoEncoder_->height = height;
  // The lossless picture's planes are G, B and R in the places of Y, Cb and
  // Cr: H.264 says so with its matrix 0 (GBR), and a decoder gives the
  // planes back as RGB. x264 encodes any three planes of 4:4:4.
  const bool fullChroma = video.lossless || video.chroma == ChromaFormat::k444;
  const AVPixelFormat pixelFormat = fullChroma ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
  videoEncoder_->pix_fmt = pixelFormat;
  cameraRate_ = CameraRate(video.rate);
  const AVRational timeBase = cameraRate_ > 0 ? AVRational{1, cameraRate_} : kVideoTimeBase;
  const AVRational frameRate = cameraRate_ > 0 ? AVRational{cameraRate_, 1} : kVideoFrameRate;
  videoFrameTicks_ = cameraRate_ > 0 ? 1 : static_cast<int64_t>(kVideoTicksPerFrame);
  videoEncoder_->time_base = timeBase;
  videoEncoder_->framerate = frameRate;
  videoEncoder_->sample_aspect_ratio = {1, 1};
  videoEncoder_->gop_size = kKeyframeInterval;
  videoEncoder_->color_primaries = AVCOL_PRI_BT709;
  if (video.lossless) {
    // The DAC's colours as a screen shows them: sRGB, the whole range.
    videoEncoder_->color_trc = AVCOL_TRC_IEC61966_2_1;
    videoEncoder_->colorspace = AVCOL_SPC_RGB;
    videoEncoder_->color_range = AVCOL_RANGE_JPEG;
  } else {
    videoEncoder_->color_trc = AVCOL_TRC_BT709;
    videoEncoder_->colorspace = AVCOL_SPC_BT709;
    videoEncoder_->color_range = AVCOL_RANGE_MPEG;
    videoEncoder_->chroma_sample_location = AVCHROMA_LOC_CENTER;  // each chroma sample averages its 2 x 2
  }
  // Not the processor count: x264's output depends on it. With every
  // frame predicted from the one before (no B-frames, below) ten frame
  // threads still keep busy; past a dozen they mostly wait on each other's
  // reference rows, and fewer cores just take longer.
  videoEncoder_->thread_count = kEncoderThreads;
  const PlaneColours colours = video.lossless                       ? PlaneColours::kGbr
                               : video.chroma == ChromaFormat::k444 ? PlaneColours::kYuv444
                                                                    : PlaneColours::kYuv420;
  scaler_.emplace(width, height, ScalerSettings{video.aspect, colours, video.scanlines});
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) videoEncoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

  // Flat colours and hard edges: a low constant quality keeps the pixel
  // edges clean, and most frames barely change, so it costs little room.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "preset", "veryfast", 0);
  // The lookahead gets threads of its own, fixed like the thread count for
  // the same bytes on every host; without B-frames it has little to decide,
  // and two keep up.
  // The diamond search and the quickest subpixel refinement: the picture
  // moves in whole VGA pixels or not at all, and they cost a quarter less
  // for the same size and quality (measured over the whole run).
  // No B-frames: choosing them and predicting from both sides took a fifth
  // of all the encoding's processor time, and mostly saved room on frames
  // that barely change anyway (measured over the whole run at 1440 x 1080:
  // a sixth larger, the same quality). No deblocking: at this quality there
  // are no block edges to hide, and the edges it would soften are the
  // pixels' own. No weighted prediction: it is for fades, which here are
  // short; without it the run encodes a little faster for 2% more room.
  av_dict_set(&options, "x264-params",
              ("lookahead-threads=" + std::to_string(kLookaheadThreads) +
               ":me=dia:subme=1:bframes=0:no-deblock=1:weightp=0")
                  .c_str(),
              0);
  // Lossless is a constant quantizer of 0: every plane exactly as given.
  av_dict_set(&options, video.lossless ? "qp" : "crf", std::to_string(video.lossless ? 0 : video.crf).c_str(), 0);
  int code = avcodec_open2(videoEncoder_, codec, &options);
  av_dict_free(&options);
  if (code < 0) {
    error = Failure("cannot encode H.264 for", code);
    return false;
  }
  videoStream_ = avformat_new_stream(format_, nullptr);
  if (videoStream_ == nullptr) {
    error = Failure("cannot write", AVERROR(ENOMEM));
    return false;
  }
  avcodec_parameters_from_context(videoStream_->codecpar, videoEncoder_);
  videoStream_->time_base = timeBase;
  videoStream_->avg_frame_rate = frameRate;
  videoStream_->r_frame_rate = frameRate;

  code = pictures_.Allocate(kPicturePool, width, height, pixelFormat);
  if (code < 0) {
    error = Failure("cannot write", code);
    return false;
  }
  return true;
}

bool MediaWriter::OpenAudio(MediaContainer container, int audioKbps, std::string& error) {
  const bool flac = container == MediaContainer::kMatroska;
  const AVCodec* codec = flac ? avcodec_find_encoder(AV_CODEC_ID_FLAC) : avcodec_find_encoder_by_name("aac");
  if (codec == nullptr) {
    error = "cannot write " + file_.Path() + ": this FFmpeg has no " + (flac ? "FLAC" : "AAC") + " encoder";
    return false;
  }
  audioEncoder_ = avcodec_alloc_context3(codec);
  if (audioEncoder_ == nullptr) {
    error = Failure("cannot write", AVERROR(ENOMEM));
    return false;
  }
  audioEncoder_->sample_fmt = flac ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP;
  audioEncoder_->sample_rate = static_cast<int>(kRecordRateHz);
  audioEncoder_->time_base = kAudioTimeBase;
  const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  av_channel_layout_copy(&audioEncoder_->ch_layout, &stereo);
  AVDictionary* options = nullptr;
  if (!flac) {
    audioEncoder_->bit_rate = int64_t{audioKbps} * 1000;
    // FFmpeg's own AAC encoder: its default search (two loops) spends only
    // about 310 kbit/s of 384 on this music (measured), and by its author's
    // word sounds worse than the fast search at high rates; the fast one
    // spends 385 kbit/s over the music (360 to 410 in any one second).
    av_dict_set(&options, "aac_coder", "fast", 0);
  }
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) audioEncoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int code = avcodec_open2(audioEncoder_, codec, &options);
  av_dict_free(&options);
  if (code < 0) {
    error = Failure(flac ? "cannot encode FLAC for" : "cannot encode AAC for", code);
    return false;
  }
  audioStream_ = avformat_new_stream(format_, nullptr);
  if (audioStream_ == nullptr) {
    error = Failure("cannot write", AVERROR(ENOMEM));
    return false;
  }
  avcodec_parameters_from_context(audioStream_->codecpar, audioEncoder_);
  audioStream_->time_base = kAudioTimeBase;
  return true;
}

bool MediaWriter::Encode(AVCodecContext* encoder, AVStream* stream, AVFrame* frame, std::string& error) {
  int code = avcodec_send_frame(encoder, frame);
  if (code < 0) {
    error = Failure("encoding", code);
    return false;
  }
  for (;;) {
    code = avcodec_receive_packet(encoder, packet_);
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
    if (code < 0) {
      error = Failure("encoding", code);
      return false;
    }
    // Every video frame lasts until the next: a retrace, or a camera's frame.
    if (packet_->duration == 0 && encoder == videoEncoder_) packet_->duration = videoFrameTicks_;
    av_packet_rescale_ts(packet_, encoder->time_base, stream->time_base);
    packet_->stream_index = stream->index;
    code = av_interleaved_write_frame(format_, packet_);
    if (code < 0 || format_->pb->error < 0) {
      error = Failure("writing", code < 0 ? code : format_->pb->error);
      return false;
    }
  }
}

AVFrame* MediaWriter::TakePicture(std::string& error) {
  AVFrame* picture = pictures_.Take();
  if (picture == nullptr) encoder_.Failed(error);
  return picture;
}

bool MediaWriter::SubmitPicture(const machine::VgaFrame& frame, int64_t pts, std::string& error) {
  AVFrame* picture = nullptr;
  if (lastPicture_ != nullptr && scaledFrom_.SamePicture(frame)) {
    // Most frames show what the one before showed: the scaled picture again.
    picture = av_frame_clone(lastPicture_);
    if (picture == nullptr) {
      error = Failure("encoding", AVERROR(ENOMEM));
      return false;
    }
  } else {
    // Let go of the last picture first, so that its buffers can be written.
    av_frame_free(&lastPicture_);
    scaledFrom_.Clear();
    picture = TakePicture(error);
    if (picture == nullptr) return false;
    // The encoder may still hold the picture it was last given.
    const int code = av_frame_make_writable(picture);
    if (code < 0) {
      error = Failure("encoding", code);
      encoder_.Submit(picture, true, error);
      return false;
    }
    scaler_->Scale(frame, *picture);
    scaledFrom_.Keep(frame);
    lastPicture_ = av_frame_clone(picture);
  }
  picture->pts = pts;
  lastVideoPts_ = pts;
  if (!encoder_.Submit(picture, true, error)) return false;
  ++videoFrames_;
  return true;
}

bool MediaWriter::SubmitCameraFrames(const machine::VgaFrame& shown, machine::VirtualTime until,
                                     std::string& error) {
  const auto instant = [this](int64_t frame) {
    return static_cast<machine::VirtualTime>(frame) * machine::kNanosecondsPerSecond /
           static_cast<machine::VirtualTime>(cameraRate_);
  };
  for (int64_t next = lastVideoPts_ + 1; instant(next) < until; ++next) {
    if (!SubmitPicture(shown, next, error)) return false;
  }
  return true;
}

bool MediaWriter::WriteFrame(const machine::VgaFrame& frame, std::string& error) {
  if (cameraRate_ == 0) return SubmitPicture(frame, std::max(VideoTicksAt(frame.time), lastVideoPts_ + 1), error);
  // The camera's frames up to this retrace show the frame before it; before
  // the first retrace nothing was shown yet, and the first frame stands in.
  if (!SubmitCameraFrames(shown_.Holds() ? shown_.Frame() : frame, frame.time, error)) return false;
  shown_.Keep(frame);
  return true;
}

bool MediaWriter::SubmitAudio(size_t frames, std::string& error) {
  AVFrame* sound = av_frame_alloc();
  if (sound == nullptr) {
    error = Failure("encoding", AVERROR(ENOMEM));
    return false;
  }
  sound->format = audioEncoder_->sample_fmt;
  sound->sample_rate = audioEncoder_->sample_rate;
  av_channel_layout_copy(&sound->ch_layout, &audioEncoder_->ch_layout);
  sound->nb_samples = static_cast<int>(frames);
  const int code = av_frame_get_buffer(sound, 0);
  if (code < 0) {
    av_frame_free(&sound);
    error = Failure("encoding", code);
    return false;
  }
  if (audioEncoder_->sample_fmt == AV_SAMPLE_FMT_S16) {
    std::memcpy(sound->data[0], pendingAudio_.data(), frames * 2 * sizeof(int16_t));
  } else {
    auto* left = reinterpret_cast<float*>(sound->data[0]);
    auto* right = reinterpret_cast<float*>(sound->data[1]);
    for (size_t i = 0; i < frames; ++i) {
      left[i] = static_cast<float>(pendingAudio_[2 * i]) / 32768.0f;
      right[i] = static_cast<float>(pendingAudio_[2 * i + 1]) / 32768.0f;
    }
  }
  sound->pts = audioPts_;
  audioPts_ += static_cast<int64_t>(frames);
  pendingAudio_.erase(pendingAudio_.begin(), pendingAudio_.begin() + static_cast<ptrdiff_t>(2 * frames));
  return encoder_.Submit(sound, false, error);
}

bool MediaWriter::WriteAudio(const int16_t* samples, size_t frames, std::string& error) {
  pendingAudio_.insert(pendingAudio_.end(), samples, samples + 2 * frames);
  const size_t frameSize = static_cast<size_t>(
      audioEncoder_->frame_size > 0 ? audioEncoder_->frame_size : kDefaultAudioFrameSize);
  while (pendingAudio_.size() >= 2 * frameSize) {
    if (!SubmitAudio(frameSize, error)) return false;
  }
  return true;
}

bool MediaWriter::Finish(std::string& error) {
  if (format_ == nullptr || !headerWritten_) return false;
  // The last VGA frame stays on display until the next retrace would come.
  if (cameraRate_ > 0 && shown_.Holds() &&
      !SubmitCameraFrames(shown_.Frame(), shown_.Frame().time + kVgaFrameNs, error)) {
    Abandon();
    return false;
  }
  // A run that ended before its first retrace had shown nothing: one black
  // frame keeps the file a video that a player opens.
  if (videoFrames_ == 0) {
    static const std::vector<uint8_t> kBlack(size_t{machine::kFrameWidth} * machine::kFrameHeight, 0);
    const machine::VgaFrame black{0, 0, true, machine::kFrameWidth, machine::kFrameHeight, kBlack.data(), kBlack.data()};
    if (!SubmitPicture(black, 0, error)) {
      Abandon();
      return false;
    }
  }
  if (!pendingAudio_.empty() && !SubmitAudio(pendingAudio_.size() / 2, error)) {
    Abandon();
    return false;
  }
  encoder_.Stop(false);
  if (encoder_.Failed(error)) {
    Abandon();
    return false;
  }
  if (!Encode(videoEncoder_, videoStream_, nullptr, error) ||
      !Encode(audioEncoder_, audioStream_, nullptr, error)) {
    Abandon();
    return false;
  }
  int code = av_write_trailer(format_);
  if (code < 0 || format_->pb->error < 0) {
    error = Failure("writing", code < 0 ? code : format_->pb->error);
    Abandon();
    return false;
  }
  headerWritten_ = false;
  avio_flush(format_->pb);
  if (format_->pb->error < 0) {
    error = Failure("writing", format_->pb->error);
    Abandon();
    return false;
  }
  Close();
  return file_.Commit(error);
}

void MediaWriter::Close() {
  av_frame_free(&lastPicture_);
  CloseOutput();
  avformat_free_context(format_);
  format_ = nullptr;
  videoStream_ = nullptr;
  audioStream_ = nullptr;
  avcodec_free_context(&videoEncoder_);
  avcodec_free_context(&audioEncoder_);
  pictures_.Free();
  av_packet_free(&packet_);
  headerWritten_ = false;
}

void MediaWriter::Abandon() {
  encoder_.Stop(true);
  Close();
  file_.Discard();
}

}  // namespace host::record
