// The lines that a long unpaced run shows on stderr: where it stands on the
// virtual clock, and how fast it goes against the wall clock (measured by the
// program, handed in as nanoseconds).
#pragma once

#include <cstdint>
#include <string>

#include "host/core/recording_request.h"
#include "platform/machine/timing.h"

namespace host {

// "93.4 s of 176.4 s (52%), 6547 frames, 12.3x real time, 7 s left"; with
// total 0 (not known) only "93.4 s, 6547 frames, 12.3x real time".
std::string ProgressLine(machine::VirtualTime done, machine::VirtualTime total, uint64_t frames, uint64_t wallNs);

// What a recording run wrote, for the line that ends it.
struct RecordingSummary {
  machine::VirtualTime done = 0;  // the virtual time of the last frame
  uint64_t wallNs = 0;
  bool video = false;
  uint64_t videoFrames = 0;  // in the video file, at its own rate
  VideoRate rate = VideoRate::kVga;
  bool wav = false;
  uint64_t frameFiles = 0;  // --frames
  size_t screenshots = 0;
};

// "recorded 47.1 s: a video of 2833 frames at 60 fps, a WAV; in 4.5 s
// (10.5x real time)"; with screenshots alone "ran 47.1 s for 2 screenshots
// in 0.097 s (487x real time)". Wall times under a second in milliseconds'
// precision, speeds of 100 and more in whole numbers.
std::string SummaryLine(const RecordingSummary& summary);

}  // namespace host
