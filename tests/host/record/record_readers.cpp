/*
 * Reads media files back into plain structs so that tests can compare what they hold with what
 * went in. ReadWav and ReadPng go through libsndfile and libpng, PngChunk and TopLevelBoxes walk
 * the raw bytes themselves, and ProbeMedia and DecodeMedia share InputFile to open a container
 * with FFmpeg. Probing looks at packets without decoding them; decoding feeds them to a video and
 * an audio decoder and gathers what comes out. Failure shows as an ok left false or as an empty or
 * shortened list, so callers check that first.
 */
#include "host/record/record_readers.h"

#include <png.h>
#include <sndfile.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace test {

// A sound that ends before its header says leaves ok false, with the rate and channels already
// filled in. sf_read_short converts to 16 bits whatever the file stores, so format is what tells a
// 16-bit file from another.
WavContents ReadWav(const std::string& path) {
  WavContents wav;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return wav;
  wav.rateHz = info.samplerate;
  wav.channels = info.channels;
  wav.format = info.format;
  // sf_read_short counts single values, not frames: 3 stereo frames are 6 values.
  wav.samples.resize(static_cast<size_t>(info.frames * info.channels));
  const sf_count_t read = sf_read_short(file, wav.samples.data(), static_cast<sf_count_t>(wav.samples.size()));
  wav.ok = read == static_cast<sf_count_t>(wav.samples.size());
  sf_close(file);
  return wav;
}

PngContents ReadPng(const std::string& path) {
  PngContents png;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return png;
  // Set between the two read calls: it makes libpng convert to 8-bit red, green and blue, and
  // PNG_IMAGE_SIZE below depends on it. A 320 x 200 picture takes 192000 bytes.
  image.format = PNG_FORMAT_RGB;
  png.width = static_cast<int>(image.width);
  png.height = static_cast<int>(image.height);
  png.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without padding, which PngContents::Pixel relies on.
  png.ok = png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return png;
}

std::vector<uint8_t> PngChunk(const std::string& path, const std::string& type) {
  const std::string bytes = ReadBytes(path);
  size_t at = 8;  // past the signature
  // Besides its data a chunk has 12 bytes: a big-endian length, a type and a checksum, 4 bytes
  // each. IHDR, with 13 bytes of data, starts at 8, so the next chunk starts at 8 + 12 + 13 = 33.
  while (at + 12 <= bytes.size()) {
    uint32_t length = 0;
    for (size_t i = 0; i < 4; ++i) length = length << 8 | static_cast<uint8_t>(bytes[at + i]);
    // A chunk that claims to run past the end of the file stops the walk, so the copy below stays
    // within bytes.
    if (at + 12 + length > bytes.size()) break;
    if (bytes.compare(at + 4, 4, type) == 0) {
      return std::vector<uint8_t>(bytes.begin() + static_cast<ptrdiff_t>(at + 8),
                                  bytes.begin() + static_cast<ptrdiff_t>(at + 8 + length));
    }
    at += 12 + length;
  }
  return {};
}

namespace {

// Owns one opened container. format is null when the file could not be opened or its streams not
// read, and callers test that before using it.
struct InputFile {
  AVFormatContext* format = nullptr;
  explicit InputFile(const std::string& path) {
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return;
    // avformat_close_input also sets the pointer to null, so a file whose streams cannot be read
    // looks the same as one that never opened.
    if (avformat_find_stream_info(format, nullptr) < 0) avformat_close_input(&format);
  }
  ~InputFile() { avformat_close_input(&format); }
  // Negative when the file has no stream of that type.
  int Stream(AVMediaType type) const { return av_find_best_stream(format, type, -1, -1, nullptr, 0); }
};

}  // namespace

// Takes the stream facts from what opening the file found, then reads packets to the end for
// counts, sizes and times. A file lacking either picture or sound gives ok false.
MediaSummary ProbeMedia(const std::string& path) {
  MediaSummary media;
  InputFile input(path);
  if (input.format == nullptr) return media;
  const int videoIndex = input.Stream(AVMEDIA_TYPE_VIDEO);
  const int audioIndex = input.Stream(AVMEDIA_TYPE_AUDIO);
  if (videoIndex < 0 || audioIndex < 0) return media;
  media.format = input.format->iformat->name;
  for (int index : {videoIndex, audioIndex}) {
    const AVStream* stream = input.format->streams[index];
    StreamSummary& summary = index == videoIndex ? media.video : media.audio;
    summary.codec = avcodec_get_name(stream->codecpar->codec_id);
    summary.width = stream->codecpar->width;
    summary.height = stream->codecpar->height;
    summary.sampleRateHz = stream->codecpar->sample_rate;
    summary.channels = stream->codecpar->ch_layout.nb_channels;
    summary.rateNum = stream->avg_frame_rate.num;
    summary.rateDen = stream->avg_frame_rate.den;
    summary.aspectNum = stream->codecpar->sample_aspect_ratio.num;
    summary.aspectDen = stream->codecpar->sample_aspect_ratio.den;
    if (index == videoIndex) {
      const char* format = av_get_pix_fmt_name(static_cast<AVPixelFormat>(stream->codecpar->format));
      summary.pixelFormat = format != nullptr ? format : "";
      const char* profile = avcodec_profile_name(stream->codecpar->codec_id, stream->codecpar->profile);
      summary.profile = profile != nullptr ? profile : "";
    }
  }
  // MP4's reader leaves the duration of a video packet at 0 when the track
  // has an edit list; a player then shows the frame for one frame's time.
  const AVStream* videoStream = input.format->streams[videoIndex];
  // One frame's time in ticks of the video stream, rounded to the nearest: at 25 frames a second
  // and a time base of 1/1000, 40 ticks.
  const int64_t framePeriod = av_rescale_q(1, av_inv_q(videoStream->avg_frame_rate), videoStream->time_base);
  AVPacket* packet = av_packet_alloc();
  int64_t videoEnd = 0, audioEnd = 0;
  while (av_read_frame(input.format, packet) >= 0) {
    const int64_t duration = packet->duration > 0 || packet->stream_index != videoIndex ? packet->duration : framePeriod;
    // In ticks of the packet's own stream, so videoEnd and audioEnd have different units until
    // each is scaled by its stream's time base after the loop.
    const int64_t end = packet->pts + duration;
    if (packet->stream_index == videoIndex || packet->stream_index == audioIndex) {
      StreamSummary& summary = packet->stream_index == videoIndex ? media.video : media.audio;
      summary.packetSeconds.push_back(static_cast<double>(packet->pts) *
                                      av_q2d(input.format->streams[packet->stream_index]->time_base));
      summary.packetBytes.push_back(packet->size);
    }
    if (packet->stream_index == videoIndex) {
      ++media.video.packets;
      // The largest end, not the latest: packets come in decoding order, and with B-frames the
      // last one read need not be the last one shown.
      videoEnd = std::max(videoEnd, end);
    } else if (packet->stream_index == audioIndex) {
      ++media.audio.packets;
      audioEnd = std::max(audioEnd, end);
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  media.video.endSeconds = static_cast<double>(videoEnd) * av_q2d(input.format->streams[videoIndex]->time_base);
  media.audio.endSeconds = static_cast<double>(audioEnd) * av_q2d(input.format->streams[audioIndex]->time_base);
  media.ok = true;
  return media;
}

std::vector<std::string> TopLevelBoxes(const std::string& path) {
  const std::string bytes = ReadBytes(path);
  std::vector<std::string> boxes;
  size_t at = 0;
  // A box starts with a 4-byte big-endian size, which counts the header too, and a 4-byte type.
  // After a first box of size 32 the second starts at byte 32.
  while (at + 8 <= bytes.size()) {
    uint64_t size = 0;
    for (size_t i = 0; i < 4; ++i) size = size << 8 | static_cast<uint8_t>(bytes[at + i]);
    boxes.push_back(bytes.substr(at + 4, 4));
    if (size == 1 && at + 16 <= bytes.size()) {  // a 64-bit size follows the type
      size = 0;
      for (size_t i = 8; i < 16; ++i) size = size << 8 | static_cast<uint8_t>(bytes[at + i]);
    }
    // The type is stored before this check, so a last box of size 0 is still listed. Stopping here
    // also keeps a size of 0 from repeating the same box forever.
    if (size < 8) break;  // 0: to the end of the file
    at += size;
  }
  return boxes;
}

// Collects the pictures through the callback form below. The std::function as third argument is
// what selects that overload; an empty one, when keepPictures is false, spares building the
// pictures at all.
DecodedMedia DecodeMedia(const std::string& path, bool keepPictures, bool rgb24) {
  DecodedMedia media;
  const auto keep = [&](const std::vector<uint8_t>& picture) { media.pictures.push_back(picture); };
  DecodedMedia decoded =
      DecodeMedia(path, rgb24, keepPictures ? std::function<void(const std::vector<uint8_t>&)>(keep) : nullptr);
  decoded.pictures = std::move(media.pictures);
  return decoded;
}

// Index 0 is the video decoder and 1 the audio decoder throughout. Packets go in as the file
// orders them, drain takes out whatever is ready, and ok is set after both decoders are flushed.
DecodedMedia DecodeMedia(const std::string& path, bool rgb24,
                         const std::function<void(const std::vector<uint8_t>& picture)>& onPicture) {
  DecodedMedia media;
  InputFile input(path);
  if (input.format == nullptr) return media;
  const int videoIndex = input.Stream(AVMEDIA_TYPE_VIDEO);
  const int audioIndex = input.Stream(AVMEDIA_TYPE_AUDIO);
  if (videoIndex < 0 || audioIndex < 0) return media;
  AVCodecContext* decoders[2] = {};
  for (int i = 0; i < 2; ++i) {
    const AVStream* stream = input.format->streams[i == 0 ? videoIndex : audioIndex];
    decoders[i] = avcodec_alloc_context3(avcodec_find_decoder(stream->codecpar->codec_id));
    avcodec_parameters_to_context(decoders[i], stream->codecpar);
    // FFmpeg needs the time base to move timestamps when a decoder drops samples, as it does with
    // the priming at the start of AAC.
    decoders[i]->pkt_timebase = stream->time_base;
    if (avcodec_open2(decoders[i], nullptr, nullptr) < 0) return media;
  }
  media.audioRateHz = decoders[1]->sample_rate;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  bool audioStarted = false;
  SwsContext* converter = nullptr;
  const auto drain = [&](int which) {
    const AVStream* stream = input.format->streams[which == 0 ? videoIndex : audioIndex];
    // Runs until the decoder wants more input or has ended, which leaves it ready to accept the
    // next packet.
    while (avcodec_receive_frame(decoders[which], frame) >= 0) {
      const double seconds = static_cast<double>(frame->best_effort_timestamp) * av_q2d(stream->time_base);
      if (which == 0) {
        uint64_t sum = 0;
        for (int y = 0; y < frame->height; ++y) {
          // linesize can be larger than the width because FFmpeg pads rows, so rows are stepped by
          // linesize while just width bytes are summed.
          const uint8_t* row = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
          uint32_t rowSum = 0;
          for (int x = 0; x < frame->width; ++x) rowSum += row[x];
          sum += rowSum;
        }
        if (onPicture && rgb24) {
          std::vector<uint8_t> picture(static_cast<size_t>(frame->width) * static_cast<size_t>(frame->height) * 3);
          // Reuses the converter while size and format stay the same and replaces it when they
          // change, so one free at the end is enough.
          converter =
              sws_getCachedContext(converter, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                   frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
          uint8_t* planes[] = {picture.data()};
          const int strides[] = {frame->width * 3};
          if (converter != nullptr) sws_scale(converter, frame->data, frame->linesize, 0, frame->height, planes, strides);
          onPicture(picture);
        } else if (onPicture) {
          std::vector<uint8_t> picture;
          const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
          // The chroma planes shrink by the format's shifts: yuv420p at 320 x 240 gives 76800
          // bytes of Y and 160 x 120 = 19200 each of Cb and Cr, 115200 together.
          for (int p = 0; p < 3; ++p) {
            const int shiftX = p == 0 ? 0 : format->log2_chroma_w;
            const int shiftY = p == 0 ? 0 : format->log2_chroma_h;
            for (int y = 0; y < frame->height >> shiftY; ++y) {
              const uint8_t* row = frame->data[p] + static_cast<ptrdiff_t>(y) * frame->linesize[p];
              picture.insert(picture.end(), row, row + (frame->width >> shiftX));
            }
          }
          onPicture(picture);
        }
        media.frameSeconds.push_back(seconds);
        media.frameLuma.push_back(static_cast<double>(sum) / (frame->width * frame->height));
      } else {
        if (!audioStarted) {
          media.audioStartSeconds = seconds;
          audioStarted = true;
        }
        for (int i = 0; i < frame->nb_samples; ++i) {
          for (int channel = 0; channel < 2; ++channel) {
            float value = 0;
            // Interleaved 16-bit samples sit in one plane, planar floats in one plane per channel.
            // Both end up on the same scale: 16384 becomes 0.5.
            switch (frame->format) {
              case AV_SAMPLE_FMT_S16:
                value = reinterpret_cast<const int16_t*>(frame->data[0])[2 * i + channel] / 32768.0f;
                break;
              case AV_SAMPLE_FMT_FLTP:
                value = reinterpret_cast<const float*>(frame->data[channel])[i];
                break;
              default:
                break;
            }
            media.audio.push_back(value);
          }
        }
      }
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(input.format, packet) >= 0) {
    const int which = packet->stream_index == videoIndex ? 0 : packet->stream_index == audioIndex ? 1 : -1;
    if (which >= 0 && avcodec_send_packet(decoders[which], packet) >= 0) drain(which);
    av_packet_unref(packet);
  }
  for (int which = 0; which < 2; ++which) {
    // A null packet tells the decoder that the input is over, so it gives out frames it held back
    // for reordering. Without it the last frames could be missing.
    avcodec_send_packet(decoders[which], nullptr);
    drain(which);
  }
  sws_freeContext(converter);
  av_frame_free(&frame);
  av_packet_free(&packet);
  for (AVCodecContext*& decoder : decoders) avcodec_free_context(&decoder);
  media.ok = true;
  return media;
}

// The process id keeps test processes running at the same time apart; within one process the names
// have to differ.
ScratchDir::ScratchDir(const std::string& name)
    : path(std::filesystem::temp_directory_path() / ("sammalkuu-" + name + "-" + std::to_string(getpid()))) {
  // An id can come round again, so a directory left by a killed process is cleared first.
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The error_code form does not throw on a file system error; an exception leaving a destructor
  // would end the process.
  std::filesystem::remove_all(path, ignored);
}

}  // namespace test
