// The window's time bar: a strip over the foot of the picture that says how
// far the run has come (elapsed and total time, the part of the
// presentation, the speed) and shows the whole run as a track, filled up to
// now, with a mark where each part begins; a click on it goes to the moment
// under the pointer. The host draws it over the window as it draws its
// messages (overlay_text.h), never into the VGA picture: it is in no
// recording and in no screenshot.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/core/letterbox.h"
#include "host/window/overlay_text.h"
#include "platform/machine/timing.h"

namespace host {

struct TimeBarView {
  machine::VirtualTime elapsed = 0;  // the frame shown
  machine::VirtualTime total = 0;    // the run's last frame
  std::vector<machine::VirtualTime> marks;  // where the parts begin
  std::string part;                  // the part shown, as its name
  int speedQuarters = 4;             // the speed, as the pacer counts it
  bool paused = false;
};

// In the picture's area: the bar across its foot, in dots of `dot` screen
// pixels (as large as the host's messages), and the track that clicks map
// onto.
struct TimeBarLayout {
  int dot = 1;
  PictureRect bar{0, 0, 0, 0};  // screen pixels
  int trackX = 0;               // screen pixels: the track's first column and its width
  int trackWidth = 0;
};

inline constexpr int kTimeBarHeightDots = 20;

TimeBarLayout LayOutTimeBar(const PictureRect& area);

// The bar at widthDots x kTimeBarHeightDots.
OverlayPicture DrawTimeBar(const TimeBarView& view, int widthDots);

// The moment that a click at screen pixel (x, y) asks for: on the track's
// span, in proportion; none outside the bar.
std::optional<machine::VirtualTime> TimeAtPoint(const TimeBarLayout& layout, int x, int y,
                                                machine::VirtualTime total);

// "1:02.3": minutes, seconds and tenths, rounded down.
std::string ClockText(machine::VirtualTime t);

}  // namespace host
