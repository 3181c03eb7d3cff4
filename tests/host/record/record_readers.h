// Reading back what the recorder wrote, with the same libraries a player
// would use: libsndfile for WAV, libpng for PNG, libavformat/libavcodec for
// the video file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace test {

struct WavContents {
  bool ok = false;
  int rateHz = 0;
  int channels = 0;
  int format = 0;  // libsndfile's SF_FORMAT_* bits
  std::vector<int16_t> samples;  // interleaved
};
WavContents ReadWav(const std::string& path);

struct PngContents {
  bool ok = false;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width x height x 3
  const uint8_t* Pixel(int x, int y) const { return rgb.data() + 3 * (static_cast<size_t>(y) * width + x); }
};
PngContents ReadPng(const std::string& path);

// The data of a PNG file's first chunk of that type ("pHYs"), walked chunk by
// chunk as the format lays them out; empty when there is none.
std::vector<uint8_t> PngChunk(const std::string& path, const std::string& type);

struct StreamSummary {
  std::string codec;  // FFmpeg's codec name: "h264", "flac", "aac"
  int width = 0, height = 0;
  int sampleRateHz = 0, channels = 0;
  int rateNum = 0, rateDen = 0;  // avg_frame_rate
  int aspectNum = 0, aspectDen = 0;  // the pixels' shape (sample aspect ratio)
  std::string pixelFormat;           // "yuv420p", "yuv444p"
  std::string profile;               // "High", "High 4:4:4 Predictive"
  int64_t packets = 0;
  double endSeconds = 0;  // end of the last packet, on the stream's clock
  std::vector<double> packetSeconds;  // each packet's start
  std::vector<int> packetBytes;
};
struct MediaSummary {
  bool ok = false;
  std::string format;  // "matroska,webm", "mov,mp4,..."
  StreamSummary video, audio;
};
MediaSummary ProbeMedia(const std::string& path);

// The types of a file's top-level ISO boxes (an MP4's atoms), in file order.
std::vector<std::string> TopLevelBoxes(const std::string& path);

// Decoded: every video frame's start time and mean luma, and the audio as
// interleaved stereo float samples from the start of its stream.
struct DecodedMedia {
  bool ok = false;
  std::vector<double> frameSeconds;
  std::vector<double> frameLuma;
  // With keepPictures: every frame's planes, Y then Cb then Cr (or G, B, R),
  // row by row without padding; with rgb24 too, converted as a player
  // does for the screen (libswscale), packed red, green, blue.
  std::vector<std::vector<uint8_t>> pictures;
  std::vector<float> audio;
  int audioRateHz = 0;
  double audioStartSeconds = 0;
};
DecodedMedia DecodeMedia(const std::string& path, bool keepPictures = false, bool rgb24 = false);
// The same, each picture handed to onPicture as it is decoded rather than kept.
DecodedMedia DecodeMedia(const std::string& path, bool rgb24,
                         const std::function<void(const std::vector<uint8_t>& picture)>& onPicture);

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh, empty directory under the system's temporary directory, removed
// with everything in it when the test is done.
struct ScratchDir {
  explicit ScratchDir(const std::string& name);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::filesystem::path path;
};

}  // namespace test
