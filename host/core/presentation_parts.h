// Where the parts of the presentation begin on the virtual clock, for the
// window's time bar: the title, the pictures (the background fading in),
// the six stages of the scene, the dedication and the credits. They are
// found in a silent run of the same configuration, as the run's length is
// (run_length.h), so a song that moves the scene's end, or another tempo
// that moves its stages, moves the marks with it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"

namespace host {

enum class PresentationPart {
  kSetUp,  // text mode, before the title
  kTitle,
  kPictures,
  kScene1,
  kScene2,
  kScene3,
  kScene4,
  kScene5,
  kScene6,
  kDedication,
  kCredits,
};

struct PartMark {
  PresentationPart part;
  machine::VirtualTime time;  // of the part's first frame
};

struct RunTimeline {
  machine::VirtualTime lastFrameTime = 0;  // the run's last frame, the linger's included
  std::vector<PartMark> marks;             // in time order, starting with the set-up at 0
};

// A run whose scene never ends (a song that never comes to its row) is
// measured this far: its time bar covers that much.
inline constexpr machine::VirtualTime kOpenEndedTimelineNs = 300 * machine::kNanosecondsPerSecond;

// The timeline of the run that config makes, with the final screen standing
// lingerNs after the end and song in place of the built-in one (nullptr:
// the built-in song), as RunPresentation takes them; a run still going at
// limitNs (0: no limit) is measured up to there. The pass stops at once
// when stop is raised (a signal), and what it measured then means nothing.
RunTimeline MeasureTimeline(const machine::MachineConfig& config, machine::VirtualTime lingerNs,
                            const std::vector<uint8_t>* song = nullptr, machine::VirtualTime limitNs = 0,
                            const std::atomic<bool>* stop = nullptr);

// "title", "pictures", "scene 3", ...
std::string_view PartName(PresentationPart part);
// The part shown at time t.
PresentationPart PartAt(const RunTimeline& timeline, machine::VirtualTime t);
// Where a part begins; the time of the first mark after it for a part that
// the run never came to.
machine::VirtualTime PartStart(const RunTimeline& timeline, PresentationPart part);

}  // namespace host
