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

struct RecordingRequest {
  std::string mediaPath;  // .mkv or .mp4 (video with sound) or .wav (sound); empty: none
  std::string framesDir;  // every displayed frame as DIR/NNNNNN.png; empty: none
  struct Screenshot {
    machine::VirtualTime time;  // the frame displayed at that virtual time
    std::string path;
  };
  std::vector<Screenshot> screenshots;
  int videoWidth = 1440;
  int videoHeight = 1080;
};

enum class MediaKind { kNone, kMatroska, kMp4, kWav, kUnknown };

// By the file name's extension, in any case; a name that is only the
// extension (".mkv") is no media file. Empty: kNone.
MediaKind MediaKindOf(std::string_view path);

inline bool IsVideo(MediaKind kind) { return kind == MediaKind::kMatroska || kind == MediaKind::kMp4; }

bool RecordSizeFits(int width, int height);

}  // namespace host
