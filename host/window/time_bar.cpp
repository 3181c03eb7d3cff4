/*
 * Turns the run's times into a small dot picture and turns clicks back into times. LayOutTimeBar
 * fixes the dot size and the track in screen pixels; DrawTimeBar paints in dots, to be enlarged by
 * that dot size, and TimeAtPoint reads a pixel against the same layout. Drawing and clicking agree
 * only while both use a layout of the same area.
 */
#include "host/window/time_bar.h"

#include <algorithm>
#include <cstdio>

namespace host {

namespace {

constexpr int kMargin = 3;       // dots around the text and the track
constexpr int kTextDots = 8;     // the BIOS font's height
constexpr int kTrackDots = 3;
// Rows 14 to 16; with the margin below they fill the 20 rows of kTimeBarHeightDots, so change
// these together.
constexpr int kTrackTop = kMargin + kTextDots + kMargin;  // the track's first row
constexpr int kLinesPerDot = 360;  // as the host's messages: one dot per 360 picture lines, at least 1
constexpr uint32_t kBox = 0xC0000000u;    // black, three quarters opaque
constexpr uint32_t kDone = 0xFFF0F0F0u;   // the track up to now
constexpr uint32_t kAhead = 0xFF606060u;  // the rest of it
constexpr uint32_t kMark = 0xFFFFC040u;   // where a part begins

// Normal speed, 4 quarters, falls to the empty default, and DrawTimeBar then leaves the speed out.
std::string SpeedText(int quarters) {
  switch (quarters) {
    case 1: return "1/4x";
    case 2: return "1/2x";
    case 8: return "2x";
    case 16: return "4x";
    default: return "";
  }
}

// Column of the track that time t falls in, 0 .. width - 1.
int Column(machine::VirtualTime t, machine::VirtualTime total, int width) {
  if (total == 0 || width <= 1) return 0;
  const machine::VirtualTime clamped = std::min(t, total);
  // Scaling by width - 1 puts the total itself on the last column: with 101 columns, half the
  // total gives 50.
  return static_cast<int>(clamped * static_cast<uint64_t>(width - 1) / total);
}

}  // namespace

std::string ClockText(machine::VirtualTime t) {
  // Cutting to whole tenths first keeps the fields consistent: 62.39 s gives 623 tenths, then
  // 1:02.3.
  const uint64_t tenths = t / (machine::kNanosecondsPerSecond / 10);
  const uint64_t seconds = tenths / 10;
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu.%llu", static_cast<unsigned long long>(seconds / 60),
                static_cast<unsigned long long>(seconds % 60), static_cast<unsigned long long>(tenths % 10));
  return text;
}

TimeBarLayout LayOutTimeBar(const PictureRect& area) {
  TimeBarLayout layout;
  layout.dot = std::max(1, area.height / kLinesPerDot);
  // Rounded down to whole dots: an area 1000 wide at dot 3 gives 333 dots, a bar of 999 pixels.
  const int widthDots = area.width / layout.dot;
  layout.bar = {area.x, area.y + area.height - kTimeBarHeightDots * layout.dot, widthDots * layout.dot,
                kTimeBarHeightDots * layout.dot};
  layout.trackX = area.x + kMargin * layout.dot;
  // At least one dot wide, so that the clamp in TimeAtPoint has a valid range.
  layout.trackWidth = std::max(1, widthDots - 2 * kMargin) * layout.dot;
  return layout;
}

OverlayPicture DrawTimeBar(const TimeBarView& view, int widthDots) {
  std::string text = ClockText(view.elapsed) + " / " + ClockText(view.total);
  if (!view.part.empty()) text += "  " + view.part;
  if (const std::string speed = SpeedText(view.speedQuarters); !speed.empty()) text += "  " + speed;
  if (view.paused) text += "  paused";
  OverlayPicture picture;
  // The least width leaves the track one column between its margins.
  picture.width = std::max(widthDots, 2 * kMargin + 1);
  picture.height = kTimeBarHeightDots;
  picture.argb.assign(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height), kBox);
  const auto put = [&](int x, int y, uint32_t argb) {
    if (x >= 0 && x < picture.width && y >= 0 && y < picture.height) {
      picture.argb[static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)] = argb;
    }
  };
  // The text, as the host's messages draw it, clipped to the bar.
  const OverlayPicture line = DrawOverlayText(text);
  for (int y = 0; y < kTextDots; ++y) {
    for (int x = 0; x + kMargin < picture.width - kMargin && x < line.width - 2 * kOverlayMargin; ++x) {
      const uint32_t argb =
          line.argb[static_cast<size_t>(y + kOverlayMargin) * static_cast<size_t>(line.width) +
                    static_cast<size_t>(x + kOverlayMargin)];
      // The first dot lies in the message's margin and so has its box colour; only dots that
      // differ, the letters, are copied.
      if (argb != line.argb[0]) put(kMargin + x, kMargin + y, argb);
    }
  }
  const int width = picture.width - 2 * kMargin;
  const int done = Column(view.elapsed, view.total, width);
  for (int x = 0; x < width; ++x) {
    // The column of the current time counts as done, so one is lit even at time 0.
    for (int y = 0; y < kTrackDots; ++y) put(kMargin + x, kTrackTop + y, x <= done ? kDone : kAhead);
  }
  for (const machine::VirtualTime mark : view.marks) {
    if (mark == 0) continue;  // the start needs no mark
    const int x = kMargin + Column(mark, view.total, width);
    // Drawn after the track and one row beyond it on both sides, so a mark shows over either
    // colour.
    for (int y = kTrackTop - 1; y <= kTrackTop + kTrackDots; ++y) put(x, y, kMark);
  }
  return picture;
}

std::optional<machine::VirtualTime> TimeAtPoint(const TimeBarLayout& layout, int x, int y,
                                                machine::VirtualTime total) {
  const PictureRect& bar = layout.bar;
  if (x < bar.x || x >= bar.x + bar.width || y < bar.y || y >= bar.y + bar.height) return std::nullopt;
  // A click in the side margins counts as the nearest end of the track.
  const int along = std::clamp(x - layout.trackX, 0, layout.trackWidth - 1);
  if (layout.trackWidth <= 1) return 0;
  // Column's proportion reversed, in screen pixels: the first gives 0, the last exactly total.
  return total * static_cast<uint64_t>(along) / static_cast<uint64_t>(layout.trackWidth - 1);
}

}  // namespace host
