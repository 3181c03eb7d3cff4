// A screenshot's time checked against the run's length before the run: the
// run is deterministic, so its last frame is known in advance, and a time
// past the end would only fail after all the recording was done.
#pragma once

#include <string>

#include "host/core/recording_request.h"

namespace host {

// lastFrameTime: when the run's last frame is delivered; it stays on the
// screen for one more retrace period. Returns the line that refuses the
// first screenshot past that, or an empty string.
std::string ScreenshotPastTheEnd(const RecordingRequest& request, machine::VirtualTime lastFrameTime);

// The same for --start: the line that refuses a start at or after the time
// the last frame stops being shown, or an empty string.
std::string StartPastTheEnd(machine::VirtualTime start, machine::VirtualTime lastFrameTime);

}  // namespace host
