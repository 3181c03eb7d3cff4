/*
 * Turns the time of a run's last frame into the moment it leaves the screen, and builds the
 * refusal text for a requested time at or past that moment.
 */
#include "host/core/screenshot_times.h"

#include <cinttypes>
#include <cstdio>

namespace host {

namespace {

// As the recorder counts it: the last frame is shown until the retrace after it.
machine::VirtualTime ShownUntil(machine::VirtualTime lastFrameTime) {
  // Multiplies before dividing, since a frame lasts well under a second and integer division first
  // would give 0.
  return lastFrameTime + machine::kVgaDotsPerFrame * machine::kNanosecondsPerSecond / machine::kVgaDotClockHz;
}

std::string Seconds(machine::VirtualTime t) {
  char text[32];
  // Milliseconds are cut, not rounded: 1,999,999 ns prints as 0.001 s.
  std::snprintf(text, sizeof text, "%" PRIu64 ".%03" PRIu64 " s", t / machine::kNanosecondsPerSecond,
                t % machine::kNanosecondsPerSecond / 1'000'000);
  return text;
}

}  // namespace

std::string ScreenshotPastTheEnd(const RecordingRequest& request, machine::VirtualTime lastFrameTime) {
  const machine::VirtualTime shownUntil = ShownUntil(lastFrameTime);
  for (const RecordingRequest::Screenshot& shot : request.screenshots) {
    // Equality is already refused, and the first such shot in request order is named.
    if (shot.time < shownUntil) continue;
    return "--screenshot for " + shot.path + " is past the end of the run, which shows its last frame until " +
           Seconds(shownUntil);
  }
  return {};
}

std::string StartPastTheEnd(machine::VirtualTime start, machine::VirtualTime lastFrameTime) {
  const machine::VirtualTime shownUntil = ShownUntil(lastFrameTime);
  if (start < shownUntil) return {};
  return "--start " + Seconds(start) + " is past the end of the run, which shows its last frame until " +
         Seconds(shownUntil);
}

}  // namespace host
