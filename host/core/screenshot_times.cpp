#include "host/core/screenshot_times.h"

#include <cinttypes>
#include <cstdio>

namespace host {

std::string ScreenshotPastTheEnd(const RecordingRequest& request, machine::VirtualTime lastFrameTime) {
  // As the recorder counts it: the last frame is shown until the retrace after it.
  const machine::VirtualTime shownUntil =
      lastFrameTime + machine::kVgaDotsPerFrame * machine::kNanosecondsPerSecond / machine::kVgaDotClockHz;
  for (const RecordingRequest::Screenshot& shot : request.screenshots) {
    if (shot.time < shownUntil) continue;
    char end[32];
    std::snprintf(end, sizeof end, "%" PRIu64 ".%03" PRIu64 " s", shownUntil / machine::kNanosecondsPerSecond,
                  shownUntil % machine::kNanosecondsPerSecond / 1'000'000);
    return "--screenshot for " + shot.path + " is past the end of the run, which shows its last frame until " + end;
  }
  return {};
}

}  // namespace host
