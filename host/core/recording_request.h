// What a recording run writes, and the rules a request must keep, shared by
// the command line (which checks them before the run) and the recorder
// (which checks them again for any other caller).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/timing.h"

namespace host {

// The video's picture size: even sides (4:2:0 chroma halves both), from
// 64 x 64 up to 8K UHD, 7680 x 4320, the largest picture that H.264's
// highest level holds.
inline constexpr int kMinRecordSide = 64;
inline constexpr int kMaxRecordWidth = 7680;
inline constexpr int kMaxRecordHeight = 4320;

// The shape the video gives the picture: 4:3 as the monitor showed it (each
// mode 13h pixel 1.2 times taller than wide), or 16:10 with the pixels
// square, as a modern screen would show 320 x 200 one to one. The text
// screen fills the monitor in either case and keeps 4:3.
enum class PictureAspect { k4x3, k16x10 };

// The video's height unless the request gives a size; the width follows
// the picture's shape (1440 for 4:3, 1728 for 16:10).
inline constexpr int kDefaultVideoHeight = 1080;

// The width of a picture of that height and shape, even.
int VideoWidthFor(int height, PictureAspect aspect);

// x264's constant rate factor, 0 (lossless) to 51. The default keeps the
// dithering of the pixel art apart from its neighbours.
inline constexpr int kMaxCrf = 51;
inline constexpr int kDefaultCrf = 10;

// An MP4's AAC sound in kbit/s: 384 is what video sites ask for in stereo.
inline constexpr int kDefaultAudioKbps = 384;
inline constexpr int kMinAudioKbps = 64;
inline constexpr int kMaxAudioKbps = 512;

// What a preset stands for, unless an option given beside it says otherwise:
//   web      what video sites take best: 2160 rows (2880 x 2160 for 4:3),
//            60 fps, H.264 High at kWebCrf, AAC at 384 kbit/s
//   archive  the lossless picture, every VGA frame, 1200 rows (1600 x 1200:
//            every mode 13h pixel an exact block of 5 x 6), FLAC in .mkv
enum class RecordingPreset { kNone, kWeb, kArchive };
inline constexpr int kWebVideoHeight = 2160;
inline constexpr int kWebCrf = 10;
inline constexpr int kArchiveVideoHeight = 1200;

// How much colour the video keeps: one chroma sample per 2 x 2 pixels,
// which every player decodes, or one per pixel (x264's High 4:4:4 profile).
enum class ChromaFormat { k420, k444 };

// The video's frame rate: every VGA frame (25175000 / 359200 Hz, about
// 70.086), or a camera's rate for sites that take no other.
enum class VideoRate { kVga, k60, k50 };

struct RecordingRequest {
  std::string mediaPath;  // .mkv or .mp4 (video with sound) or .wav (sound); empty: none
  std::string framesDir;  // every displayed frame as DIR/NNNNNN.png; empty: none
  struct Screenshot {
    machine::VirtualTime time;  // the frame displayed at that virtual time
    std::string path;
  };
  std::vector<Screenshot> screenshots;
  int videoWidth = 1440;
  int videoHeight = kDefaultVideoHeight;
  PictureAspect aspect = PictureAspect::k4x3;
  int crf = kDefaultCrf;
  ChromaFormat chroma = ChromaFormat::k420;
  VideoRate rate = VideoRate::kVga;
  std::string soundPath = {};  // a .wav written beside the video in mediaPath; empty: none
  bool overwriteFrames = false;  // the frames of an earlier run in framesDir are removed first
  // The picture as RGB, each decoded pixel exactly the scaled picture's
  // (x264 lossless with the planes in G, B, R order); crf and chroma unused.
  bool lossless = false;
  bool scanlines = false;  // the scanline profile (scanline_profile.h) on the 200-line pictures
  int audioKbps = kDefaultAudioKbps;  // the .mp4's AAC
};

enum class MediaKind { kNone, kMatroska, kMp4, kWav, kUnknown };

// By the file name's extension, in any case; a name that is only the
// extension (".mkv") is no media file. Empty: kNone.
MediaKind MediaKindOf(std::string_view path);

inline bool IsVideo(MediaKind kind) { return kind == MediaKind::kMatroska || kind == MediaKind::kMp4; }

bool RecordSizeFits(int width, int height);

}  // namespace host
