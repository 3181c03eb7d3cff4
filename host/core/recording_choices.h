// The recording options that depend on one another: a preset fills in what
// the command line leaves open, the picture's default width follows its
// shape, and the combinations that cannot be recorded are refused before
// the run. Pure, like the parse that calls it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "host/core/recording_request.h"

namespace host {

// Which of the options were given on the command line.
struct RecordingChoices {
  RecordingPreset preset = RecordingPreset::kNone;
  bool size = false;
  bool sizeInFile = false;  // the settings file's record-size: kept, unless a preset gives one
  bool fps = false;
  bool crf = false;
  bool chroma = false;
  bool audioBitrate = false;
  bool lossless = false;
  bool scanlines = false;
};

// By the names of the options given (a switch's too, each once).
RecordingChoices RecordingChoicesOf(RecordingPreset preset, std::span<const std::string_view> names);

// Completes the request: the preset's values and the default size, then
// the checks. Returns the usage error's text, empty when the request holds.
std::string CompleteRecording(const RecordingChoices& given, bool windowed, RecordingRequest& request);

}  // namespace host
